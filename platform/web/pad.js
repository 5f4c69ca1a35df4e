// The page's gamepads (linked after files.js): the Gamepad API polled once a
// frame while a pad is plugged in, and once at the start for a pad the browser
// announced before the program ran; every change of a standard-mapping pad's
// buttons and left stick goes to the program as an event, which maps it as
// the window maps its controllers (platform/pad.h). A pad's first press starts
// the sound. The page names the pads that come and go (index.html).
(function () {
  // Event kinds as web.cpp takes them.
  const PAD_PLUGGED = 7, PAD_BUTTON = 8, PAD_AXIS = 9, PAD_GONE = 10;
  const STICK_AXES = 2, STICK_FULL = 32767;
  const luma = Module.luma;
  // Per pad index: the buttons pressed and the stick's axes as last sent.
  const seen = new Map();
  let polling = false;

  const pads = () => (navigator.getGamepads ? Array.from(navigator.getGamepads()) : []);
  const usable = (pad) => pad && pad.connected && pad.mapping === 'standard';

  function sendChanges(pad) {
    if (!seen.has(pad.index)) luma.queue({kind: PAD_PLUGGED, a: pad.index});
    const before = seen.get(pad.index) || {buttons: [], axes: []};
    const now = {buttons: pad.buttons.map((b) => b.pressed),
                 axes: pad.axes.slice(0, STICK_AXES).map((v) => Math.round(v * STICK_FULL))};
    now.buttons.forEach((down, i) => {
      if (down === !!before.buttons[i]) return;
      if (down) luma.startAudio(false);
      luma.queue({kind: PAD_BUTTON, a: pad.index, b: i, flags: down ? 1 : 0});
    });
    now.axes.forEach((value, i) => {
      if (value !== (before.axes[i] || 0)) luma.queue({kind: PAD_AXIS, a: pad.index, b: i, flags: value});
    });
    seen.set(pad.index, now);
  }

  function poll() {
    const present = new Set();
    for (const pad of pads()) {
      if (!usable(pad)) continue;
      present.add(pad.index);
      sendChanges(pad);
    }
    for (const index of seen.keys()) {
      if (present.has(index)) continue;
      seen.delete(index);
      luma.queue({kind: PAD_GONE, a: index});
    }
    polling = present.size > 0;
    if (polling) requestAnimationFrame(poll);
  }

  // Plugged in or out: polling runs while any pad is there.
  function plugged() {
    if (!polling) poll();
  }
  addEventListener('gamepadconnected', plugged);
  addEventListener('gamepaddisconnected', plugged);
  plugged();
})();
