// The page's side of the machine (linked in front of the program): the queue of
// key and mouse events, the canvas, the speaker, and the two data directories:
// the packed data set in /data, which nothing writes into, and the person's own
// files over it in USER, kept in the browser's IndexedDB.
(function () {
  const SHIPPED = '/data';
  const USER_HOME = '/home';  // $XDG_DATA_HOME: the program's own files go to USER
  const USER = USER_HOME + '/luma_dat';
  const WIDTH = 320, HEIGHT = 200;
  const STORE = 'files';
  // Event kinds and key flags as web.cpp takes them.
  const KEY_DOWN = 1, KEY_UP = 2, TEXT = 3, MOTION = 4, BUTTONS = 5, FOCUS_LOST = 6;
  const SHIFT = 1, NUM_LOCK = 2, CTRL = 4, REPEAT = 8;
  const NAME_RULE = /^[a-z0-9._]{1,12}$/;

  const element = (id) => document.getElementById(id);
  const canvas = element('screen');
  // Opaque and desynchronized: the frames go to the screen without the page's compositing.
  const context = canvas.getContext('2d', {alpha: false, desynchronized: true});

  const luma = Module.luma = {
    events: [],
    frames: 0,
    screenAt: 0,
    paletteAt: 0,
    exitCode: null,
    // The machine's screen (palette indices) and its 768 6-bit palette values.
    screen: () => HEAPU8.slice(luma.screenAt, luma.screenAt + WIDTH * HEIGHT),
    palette: () => HEAPU8.slice(luma.paletteAt, luma.paletteAt + 768),
    // The names the program sees (the person's and the shipped ones), and one
    // file's bytes: the person's copy before the shipped one.
    files: () => [...new Set([...ownFiles(), ...shippedFiles()])].sort(),
    file: (name) => FS.readFile(filePath(name)),
    attach(screen, palette) {
      luma.screenAt = screen;
      luma.paletteAt = palette;
    },
    // The screen as the canvas' RGBA bytes, taken straight from the program's memory.
    draw(rgba) {
      const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, WIDTH * HEIGHT * 4);
      context.putImageData(new ImageData(bytes, WIDTH, HEIGHT), 0, 0);
      ++luma.frames;
    },
    // Resolves at the next event, or after ms.
    nextEvent(ms) {
      return new Promise((resolve) => {
        const timer = setTimeout(wake, ms);
        function wake() {
          clearTimeout(timer);
          luma.wake = null;
          resolve();
        }
        luma.wake = wake;
      });
    },
    showCanvas(on) {
      if (!on) context.clearRect(0, 0, WIDTH, HEIGHT);
    },
    // The sound device runs only while the speaker sounds.
    tone(hz) {
      luma.hz = hz;
      if (!luma.audio) return;
      const at = luma.audio.currentTime;
      if (hz) luma.oscillator.frequency.setValueAtTime(hz, at);
      luma.gain.gain.setValueAtTime(hz ? 0.08 : 0, at);
      if (hz) luma.audio.resume();
      else luma.audio.suspend();
    },
    captureMouse(on) {
      luma.wantCapture = on;
      document.body.classList.toggle('capture', on);
      if (on) element('typed').blur();
      placePointer();
      if (on && document.hasFocus()) lockPointer();
      if (!on && document.pointerLockElement === canvas) document.exitPointerLock();
    },
    // The play area: the picture, and its keys on a touch screen.
    toggleFullscreen() {
      if (document.fullscreenElement) document.exitFullscreen();
      else element('play').requestFullscreen().catch(() => {});
    },
    // The program follows work it could lose (the editor runs), and whether it is unsaved.
    editing(on, unsaved) {
      document.body.classList.toggle('editor', on);
      luma.unsaved = unsaved;
    },
    // Where the program drew its mouse pointer on the screen.
    pointer(x, y) {
      if (x === pointerAt.x && y === pointerAt.y) return;
      pointerAt.x = x;
      pointerAt.y = y;
      placePointer();
    },
  };
  window.luma = luma;

  // What the person does (keys, characters, buttons; not a pad plugged in or the focus lost).
  const DOING = new Set([KEY_DOWN, TEXT, BUTTONS, 8 /* a pad's button (pad.js) */]);

  function queue(event) {
    if (DOING.has(event.kind)) luma.touched = true;
    luma.events.push(event);
    if (luma.wake) luma.wake();
  }
  luma.queue = queue;

  function say(text) {
    element('message').textContent = text;
  }

  function lockPointer() {
    const request = canvas.requestPointerLock();
    if (request && request.catch) request.catch(() => {});
  }

  // Browsers start sound only after a gesture: the first key, tap or click. A pad's
  // press starts it where the browser allows that; where not, the page says what does.
  function startAudio(byGesture = true) {
    if (luma.soundOn || typeof AudioContext === 'undefined') return;
    if (!luma.audio) {
      luma.audio = new AudioContext();
      luma.oscillator = luma.audio.createOscillator();
      luma.oscillator.type = 'square';
      luma.gain = luma.audio.createGain();
      luma.gain.gain.value = 0;
      luma.oscillator.connect(luma.gain).connect(luma.audio.destination);
      luma.oscillator.start();
    }
    const activated = navigator.userActivation ? navigator.userActivation.hasBeenActive : false;
    if (!byGesture && !activated && luma.audio.state !== 'running') {
      if (!luma.soundAsked) say('Der Browser lässt den Ton nicht vom Gamepad aus an: ein Tipp oder eine Taste ' +
                                'startet ihn.');
      luma.soundAsked = true;
      return;
    }
    luma.soundOn = true;
    if (byGesture) luma.audio.resume().catch(() => {});
    luma.tone(luma.hz || 0);
  }
  luma.startAudio = startAudio;

  // ------------------------------------------------------------ keys, mouse

  // Only the phone keyboard's field takes keys; the page's buttons and lists leave them to the game.
  const typing = (e) => e.target === element('typed');

  addEventListener('keydown', (e) => {
    if (typing(e)) return;
    startAudio();
    e.preventDefault();
    if (e.code === 'F11') {
      if (!e.repeat) luma.toggleFullscreen();
      return;
    }
    const flags = (e.shiftKey ? SHIFT : 0) | (e.getModifierState('NumLock') ? NUM_LOCK : 0) |
                  (e.ctrlKey ? CTRL : 0) | (e.repeat ? REPEAT : 0);
    // The layout's character on the key goes with its position (Ctrl+letter follows the layout).
    const symbol = [...e.key].length === 1 ? e.key.codePointAt(0) : 0;
    queue({kind: KEY_DOWN, text: e.code, a: symbol, flags});
    const printable = symbol !== 0 && !(e.ctrlKey && !e.altKey) && !e.metaKey;
    if (printable) queue({kind: TEXT, text: e.key});
  });
  addEventListener('keyup', (e) => {
    if (typing(e) || e.code === 'F11') return;
    e.preventDefault();
    queue({kind: KEY_UP, text: e.code});
  });
  addEventListener('blur', () => queue({kind: FOCUS_LOST}));

  // Motion over the canvas in page pixels, queued in whole screen pixels.
  const motion = {x: 0, y: 0};
  function moveMouse(pageX, pageY) {
    const box = canvas.getBoundingClientRect();
    motion.x += pageX * WIDTH / box.width;
    motion.y += pageY * HEIGHT / box.height;
    const dx = Math.trunc(motion.x), dy = Math.trunc(motion.y);
    motion.x -= dx;
    motion.y -= dy;
    if (dx || dy) queue({kind: MOTION, a: dx, b: dy});
  }
  canvas.addEventListener('mousemove', (e) => {
    if (document.pointerLockElement === canvas) moveMouse(e.movementX, e.movementY);
  });
  const buttons = (e) => {
    startAudio();
    if (e.type === 'mousedown' && luma.wantCapture && document.pointerLockElement !== canvas) lockPointer();
    queue({kind: BUTTONS, a: e.buttons & 7});
  };
  canvas.addEventListener('mousedown', buttons);
  canvas.addEventListener('mouseup', buttons);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // ------------------------------------------------------------ layout

  // 4:3 in the stage: whole factors of 320 x 240 while one fits, smoothly below that;
  // on a touch screen all the room, or whole factors of the screen's own pixels where
  // they keep most of it.
  const WHOLE_SHARE = 0.85;
  function layout() {
    const stage = element('stage');
    const room = Math.min(stage.clientWidth, stage.clientHeight * 4 / 3);
    const pixel = touchScreen() ? 1 / devicePixelRatio : 1;
    const whole = Math.floor(room / pixel / WIDTH) * WIDTH * pixel;
    const share = touchScreen() ? WHOLE_SHARE : 0;
    const width = whole > 0 && whole >= room * share ? whole : Math.max(room, 1);
    canvas.style.width = width + 'px';
    canvas.style.height = width * 3 / 4 + 'px';
    placePointer();
  }

  // The program's pointer marked for a finger: a ring over the picture where the program
  // drew it, shown while it polls the mouse.
  const pointerAt = {x: -1, y: -1};
  function placePointer() {
    const mark = element('pointer');
    const x = pointerAt.x, y = pointerAt.y;
    mark.hidden = !luma.wantCapture || !touchScreen() || x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT;
    if (mark.hidden) return;
    mark.style.left = canvas.offsetLeft + (x + 0.5) * canvas.clientWidth / WIDTH + 'px';
    mark.style.top = canvas.offsetTop + (y + 0.5) * canvas.clientHeight / HEIGHT + 'px';
  }

  // Again whenever the stage changes size: the window, turning the phone, fullscreen, the console pane.
  new ResizeObserver(layout).observe(element('stage'));
  layout();

  // In fullscreen Escape goes to the game where the browser can lock it
  // (holding it leaves fullscreen then).
  function lockEscape() {
    const keyboard = navigator.keyboard;
    if (!keyboard || !keyboard.lock) return;
    if (document.fullscreenElement) keyboard.lock(['Escape']).catch(() => {});
    else keyboard.unlock();
  }
  document.addEventListener('fullscreenchange', lockEscape);
  document.addEventListener('fullscreenchange', () =>
    document.body.classList.toggle('fullscreen', !!document.fullscreenElement));

  // ------------------------------------------------------------ touch

  // On a touch screen the on-screen keys: each holds its key (data-code) while a finger is
  // on it, and a finger slid onto another one takes that one's key instead. Fingers are told
  // apart by their identifiers, so walking and jumping go together. The keys reach the
  // program as the keyboard's do; the cross repeats as a held key does.
  const KEY_REPEAT_DELAY = 500, KEY_REPEAT_EVERY = 50;
  const fingers = new Map();  // touch identifier: the control under the finger
  const holders = new Map();  // key code or mouse button: how many fingers hold it
  const repeats = new Map();  // key code: its repeat timer

  function touchScreen() {
    return document.body.classList.contains('touch');
  }

  function useTouch() {
    if (touchScreen()) return;
    document.body.classList.add('touch');
    layout();
  }

  // A key held; with ctrl, the letter it types with Ctrl (the editor's Ctrl+Z and Ctrl+Y).
  function holdKey(code, repeat, ctrl = '') {
    const count = holders.get(code) || 0;
    holders.set(code, count + 1);
    if (count) return;
    queue(ctrl ? {kind: KEY_DOWN, text: code, a: ctrl.codePointAt(0), flags: CTRL} : {kind: KEY_DOWN, text: code});
    if (!repeat) return;
    const again = () => {
      queue({kind: KEY_DOWN, text: code, flags: REPEAT});
      repeats.set(code, setTimeout(again, KEY_REPEAT_EVERY));
    };
    repeats.set(code, setTimeout(again, KEY_REPEAT_DELAY));
  }

  function letKeyGo(code) {
    const count = holders.get(code) - 1;
    holders.set(code, count);
    if (count) return;
    clearTimeout(repeats.get(code));
    repeats.delete(code);
    queue({kind: KEY_UP, text: code});
  }

  // The on-screen mouse buttons (data-button: 1 left, 2 right), held by any number of fingers.
  function holdButton(bit, down) {
    const count = (holders.get(bit) || 0) + (down ? 1 : -1);
    holders.set(bit, count);
    if (count !== (down ? 1 : 0)) return;
    queue({kind: BUTTONS, a: [1, 2].reduce((bits, b) => (holders.get(b) > 0 ? bits | b : bits), 0)});
  }

  function tapKey(code) {
    holdKey(code, false);
    letKeyGo(code);
  }

  // A control's characters (data-text) go before its key. A key on the screen ends typing
  // on the phone's keyboard.
  function press(control) {
    control.classList.add('held');
    typed.blur();
    if (control.dataset.text) queue({kind: TEXT, text: control.dataset.text});
    if (control.dataset.button) holdButton(Number(control.dataset.button), true);
    else holdKey(control.dataset.code, 'repeat' in control.dataset, control.dataset.ctrl);
  }

  function release(control) {
    if (control.dataset.button) holdButton(Number(control.dataset.button), false);
    else letKeyGo(control.dataset.code);
    if (![...fingers.values()].includes(control)) control.classList.remove('held');
  }

  function controlAt(touch) {
    const at = document.elementFromPoint(touch.clientX, touch.clientY);
    return at && at.closest('.touch-only [data-code], .touch-only [data-button]');
  }

  function followFingers(e) {
    e.preventDefault();
    startAudio();
    const lifted = e.type === 'touchend' || e.type === 'touchcancel';
    for (const touch of e.changedTouches) {
      const before = fingers.get(touch.identifier) || null;
      const now = lifted ? null : controlAt(touch);
      if (now === before) continue;
      if (now) fingers.set(touch.identifier, now);
      else fingers.delete(touch.identifier);
      if (before) release(before);
      if (now) press(now);
    }
  }

  // A finger dragged over the picture moves the mouse while the program polls it (the
  // editor's creature mode).
  let dragged = null;  // the dragging finger's identifier and last place
  function dragMouse(e) {
    if (!luma.wantCapture) return;
    e.preventDefault();
    const touches = [...e.targetTouches];
    const touch = touches.find((t) => dragged && t.identifier === dragged.id) || touches[0];
    if (e.type === 'touchmove' && touch && dragged && touch.identifier === dragged.id)
      moveMouse(touch.clientX - dragged.x, touch.clientY - dragged.y);
    dragged = touch ? {id: touch.identifier, x: touch.clientX, y: touch.clientY} : null;
  }

  // "Tastatur" opens the phone's keyboard on a hidden field: what is typed into it reaches
  // the program as characters, what is taken back as Backspace; Enter is Enter and closes it.
  const typed = element('typed');
  let typedBefore = [];
  function openKeyboard(e) {
    e.preventDefault();
    typed.focus();
  }
  function takeTyped() {
    const now = [...typed.value];
    let same = 0;
    while (same < now.length && same < typedBefore.length && now[same] === typedBefore[same]) ++same;
    for (let i = same; i < typedBefore.length; ++i) tapKey('Backspace');
    for (const c of now.slice(same)) queue({kind: TEXT, text: c});
    typedBefore = now;
  }
  function clearTyped() {
    typed.value = '';
    typedBefore = [];
  }

  for (const id of ['cross', 'keys']) {
    for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
      element(id).addEventListener(type, followFingers, {passive: false});
  }
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
    canvas.addEventListener(type, dragMouse, {passive: false});
  element('keyboard').addEventListener('touchend', openKeyboard);
  element('keyboard').addEventListener('click', openKeyboard);
  const leaveFullscreen = (e) => {
    e.preventDefault();
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  };
  element('leave').addEventListener('touchend', leaveFullscreen);
  element('leave').addEventListener('click', leaveFullscreen);
  typed.addEventListener('input', takeTyped);
  typed.addEventListener('blur', clearTyped);
  element('typing').addEventListener('submit', (e) => {
    e.preventDefault();
    tapKey('Enter');
    typed.blur();
  });
  addEventListener('touchstart', useTouch, {capture: true, passive: true});
  if (matchMedia('(pointer: coarse)').matches) useTouch();

  // ------------------------------------------------------------ files

  // The person's files live in USER, saved to IndexedDB as they are written; the
  // packed set stays as shipped. A copy of a shipped file with which the program
  // did not start is held aside (kept in the store, not put in place) until it
  // is replaced or removed. A visit that cannot have the store to itself (none,
  // one that does not answer in time, or the game open in another tab) writes
  // nothing into it.
  const HELD_KEY = 'luma.held';
  const STORE_WAIT_MS = 2000;
  const LOG_BOOK = 'logbuch.dat';
  const stored = {db: null, loaded: [], off: null, held: new Map()};
  let fileSystemReady;
  const fileSystem = new Promise((resolve) => { fileSystemReady = resolve; });

  const listed = (dir) => (FS.analyzePath(dir).exists ? FS.readdir(dir).filter((n) => n !== '.' && n !== '..') : []);
  const ownFiles = () => listed(USER);
  const shippedFiles = () => listed(SHIPPED);
  const isOwn = (name) => FS.analyzePath(USER + '/' + name).exists;
  const isShipped = (name) => FS.analyzePath(SHIPPED + '/' + name).exists;
  const filePath = (name) => (isOwn(name) ? USER : SHIPPED) + '/' + name;
  const overrides = () => ownFiles().filter(isShipped);
  luma.ownFiles = () => [...ownFiles(), ...stored.held.keys()].sort();
  luma.shippedFiles = () => shippedFiles().sort();

  const KEPT_ONLY_TILL_RELOAD = 'was du speicherst, bleibt nur bis zum Neuladen erhalten ("Datei herunterladen" ' +
                                'sichert es).';
  const NO_STORE = 'Der Browser bietet keinen dauerhaften Speicher (IndexedDB): ' + KEPT_ONLY_TILL_RELOAD;
  const STORE_SILENT = 'Der Speicher des Browsers antwortet nicht: deine gespeicherten Dateien fehlen in diesem ' +
                       'Besuch, und ' + KEPT_ONLY_TILL_RELOAD + ' Neu laden versucht es wieder.';
  const OTHER_TAB = 'Das Spiel ist schon in einem anderen Tab offen und speichert dort. Hier gilt: ' +
                    KEPT_ONLY_TILL_RELOAD;

  function openStore() {
    return new Promise((resolve, reject) => {
      if (typeof indexedDB === 'undefined') return reject(new Error('no IndexedDB'));
      const request = indexedDB.open('luma', 1);
      request.onupgradeneeded = () => request.result.createObjectStore(STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  function readAll(db) {
    return new Promise((resolve, reject) => {
      const files = [];
      const cursor = db.transaction(STORE).objectStore(STORE).openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) return resolve(files);
        files.push({name: at.key, bytes: at.value});
        at.continue();
      };
      cursor.onerror = () => reject(cursor.error);
    });
  }

  // True when this tab is the only one running the game (it holds the lock while it
  // lives); true as well where the browser has no locks.
  function onlyTab() {
    if (!navigator.locks) return Promise.resolve(true);
    return new Promise((resolve) => {
      navigator.locks.request('tak_jr', {ifAvailable: true}, (lock) => {
        resolve(lock !== null);
        return lock && new Promise(() => {});
      }).catch(() => resolve(true));
    });
  }

  // The store opened and its files read, or why this visit goes without it (the game
  // open in another tab: its files are read, never written). What answers after
  // STORE_WAIT_MS is closed unused.
  async function openStorage() {
    let late = false;
    const opened = (async () => {
      const alone = await onlyTab();
      const db = await openStore();
      const files = await readAll(db);
      if (late) return db.close();
      stored.loaded = files;
      if (!alone) {
        db.close();
        return OTHER_TAB;
      }
      stored.db = db;
      return null;
    })();
    const waited = new Promise((resolve) => setTimeout(() => {
      late = true;
      resolve(STORE_SILENT);
    }, STORE_WAIT_MS));
    try {
      stored.off = await Promise.race([opened, waited]);
    } catch (error) {
      stored.off = NO_STORE;
    }
  }

  // The names held aside, as remembered across reloads; a visit without the store
  // remembers its own in the tab alone.
  const heldLists = () => [localStorage, sessionStorage];
  function heldNames() {
    try {
      return heldLists().flatMap((list) => JSON.parse(list.getItem(HELD_KEY) || '[]'));
    } catch (error) {
      return [];
    }
  }

  function rememberHeld(names = [...stored.held.keys()]) {
    try {
      (stored.off ? sessionStorage : localStorage).setItem(HELD_KEY, JSON.stringify(names));
    } catch (error) {
      // Without web storage the held copies come back at the next start.
    }
  }

  function unhold(name) {
    if (stored.held.delete(name)) rememberHeld();
  }

  // The name of a file in the person's directory, or null.
  function ownName(path) {
    const full = PATH_FS.resolve(path);
    const name = full.startsWith(USER + '/') ? full.slice(USER.length + 1) : '';
    return name && !name.includes('/') ? name : null;
  }

  function keep(path) {
    const name = ownName(path);
    if (!name || !isOwn(name)) return;
    unhold(name);
    listFiles();
    if (/^shot\d+\.png$/.test(name)) offerScreenshot(name);
    if (!stored.db) {
      luma.unkept = luma.unkept || name !== LOG_BOOK;
      return;
    }
    const bytes = FS.readFile(USER + '/' + name);
    try {
      const write = stored.db.transaction(STORE, 'readwrite');
      write.objectStore(STORE).put(bytes, name);
      write.onabort = () => refusedWrite(name, write.error);
    } catch (error) {
      refusedWrite(name, error);
    }
  }

  function refusedWrite(name, error) {
    if (error && error.name === 'QuotaExceededError') {
      say('Der Speicher des Browsers ist voll: ' + name + ' bleibt nur bis zum Neuladen erhalten. ' +
          '"Datei herunterladen" sichert es.');
    } else {
      say(name + ' konnte nicht im Browser gespeichert werden (' + (error ? error.name : '?') +
          '): es bleibt nur bis zum Neuladen erhalten.');
    }
  }

  function forget(path) {
    const name = ownName(path);
    if (!name) return;
    listFiles();
    if (stored.db) stored.db.transaction(STORE, 'readwrite').objectStore(STORE).delete(name);
  }

  // Every file written, renamed or removed in USER goes through to the store.
  function watchFiles() {
    const close = FS.close, rename = FS.rename, unlink = FS.unlink;
    FS.close = function (stream) {
      const written = (stream.flags & 3) !== 0;
      const path = stream.path;
      const result = close.apply(this, arguments);
      if (written && path) keep(path);
      return result;
    };
    FS.rename = function (from, to) {
      const result = rename.apply(this, arguments);
      forget(from);
      keep(to);
      return result;
    };
    FS.unlink = function (path) {
      const result = unlink.apply(this, arguments);
      forget(path);
      return result;
    };
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    // The program reads USER first and the packed set behind it, and writes only into USER.
    ENV.LUMA_DATA = SHIPPED;
    ENV.XDG_DATA_HOME = USER_HOME;
    addRunDependency('luma-store');
    openStorage().then(() => removeRunDependency('luma-store'));
  });

  // The files saved in earlier visits, in the person's directory; a held copy stays aside.
  Module.onRuntimeInitialized = () => {
    FS.mkdirTree(USER);
    const held = new Set(heldNames());
    for (const file of stored.loaded) {
      if (held.has(file.name) && isShipped(file.name)) stored.held.set(file.name, file.bytes);
      else FS.writeFile(USER + '/' + file.name, file.bytes);
    }
    stored.loaded = [];
    rememberHeld();
    if (stored.off) say(stored.off);
    if (stored.held.size) {
      say('Mit deinen Dateien ' + [...stored.held.keys()].join(', ') + ' startete das Programm nicht: es ' +
          'nimmt die mitgelieferten. Deine bleiben gespeichert; "Zurücksetzen" löscht sie, "Datei ' +
          'herunterladen" sichert sie.');
    }
    FS.chdir(USER);
    watchFiles();
    listFiles();
    fileSystemReady();
  };

  // ------------------------------------------------------------ file list

  // The person's files first; the shipped ones apart: levels, tile sets and
  // pictures, then the game's own sprites.
  function listFiles() {
    const select = element('files');
    const chosen = select.value;
    const own = luma.ownFiles();
    const shipped = luma.shippedFiles().filter((name) => !own.includes(name));
    const groups = [
      {label: 'Deine Dateien', names: own},
      {label: 'Mitgeliefert', names: shipped.filter((name) => !name.endsWith('.cel'))},
      {label: 'Mitgeliefert: Figuren des Spiels', names: shipped.filter((name) => name.endsWith('.cel'))},
    ];
    select.replaceChildren();
    for (const group of groups.filter((g) => g.names.length)) {
      const optgroup = document.createElement('optgroup');
      optgroup.label = group.label;
      for (const name of group.names) optgroup.append(new Option(ownLabel(name), name, false, name === chosen));
      select.append(optgroup);
    }
    showRemoval();
  }

  function ownLabel(name) {
    if (stored.held.has(name)) return name + ' (deine, nicht verwendet)';
    return isOwn(name) && isShipped(name) ? name + ' (deine statt der mitgelieferten)' : name;
  }

  // "Zurücksetzen" for the person's copy of a shipped file, "Löschen" for a file of their own.
  function showRemoval() {
    const name = element('files').value;
    const button = element('remove');
    const own = luma.ownFiles().includes(name);
    button.disabled = !own;
    button.textContent = own && isShipped(name) ? 'Zurücksetzen' : 'Löschen';
    element('reset-all').disabled = luma.ownFiles().length === 0;
  }
  luma.showRemoval = showRemoval;

  function removeOwn(name) {
    if (stored.held.has(name)) {
      unhold(name);
      forget(USER + '/' + name);
    } else if (isOwn(name)) {
      FS.unlink(USER + '/' + name);
    }
  }

  function focusGame() {
    canvas.focus({preventScroll: true});
  }

  // ------------------------------------------------------------ loading and removing

  const NAME_NOTE = ' nicht geladen: ein Dateiname hat hier höchstens 12 Zeichen aus kleinen ' +
                    'Buchstaben, Ziffern, "." und "_".';

  // One file from the computer into the person's directory; what became of it.
  async function takeUpload(file) {
    const name = file.name;
    if (!NAME_RULE.test(name) || name === '.' || name === '..') return name + NAME_NOTE;
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (luma.ownFiles().includes(name)) {
      if (!confirm(name + ' gibt es schon unter deinen Dateien. Durch die neue ersetzen?'))
        return name + ' nicht geladen: deine bisherige bleibt.';
    } else if (isShipped(name)) {
      if (!confirm(name + ' gehört zu den mitgelieferten Dateien des Spiels. Deine Datei gilt dann statt ' +
                   'ihrer (nur bei dir; "Zurücksetzen" holt die mitgelieferte wieder). Laden?'))
        return name + ' nicht geladen: die mitgelieferte bleibt.';
    }
    FS.writeFile(USER + '/' + name, bytes);
    return name + ' geladen.';
  }

  // Files chosen while the program still loads wait for its file system.
  async function takeUploads(files) {
    await fileSystem;
    const notes = [];
    for (const file of files) notes.push(await takeUpload(file));
    say(notes.join(' '));
    listFiles();
    focusGame();
  }

  function removeChosen() {
    const name = element('files').value;
    if (!luma.ownFiles().includes(name)) return;
    const reset = isShipped(name);
    const question = reset ? name + ': deine Datei löschen? Dann gilt wieder die mitgelieferte.'
                           : name + ' löschen? Das lässt sich nicht rückgängig machen.';
    if (confirm(question)) {
      removeOwn(name);
      say(reset ? name + ' zurückgesetzt: es gilt wieder die mitgelieferte.' : name + ' gelöscht.');
      listFiles();
    }
    focusGame();
  }

  function removeAll() {
    const own = luma.ownFiles();
    if (own.length && confirm('Alle deine Dateien löschen (' + own.join(', ') + ')? Die mitgelieferten ' +
                              'bleiben. "Datei herunterladen" sichert vorher, was du behalten willst.')) {
      for (const name of own) removeOwn(name);
      say('Alles zurückgesetzt: es gelten die mitgelieferten Dateien.');
      listFiles();
    }
    focusGame();
  }

  function download(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes]));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  const chosenBytes = (name) => stored.held.get(name) || luma.file(name);

  // A new screenshot: a link beside the message line saves it.
  function offerScreenshot(name) {
    const link = document.createElement('a');
    link.textContent = name + ' herunterladen';
    link.href = '#';
    link.addEventListener('click', (e) => {
      e.preventDefault();
      download(name, luma.file(name));
      focusGame();
    });
    element('shot').replaceChildren('Bildschirmfoto: ', link);
  }

  element('load').addEventListener('click', () => {
    element('upload').click();
    focusGame();
  });
  element('upload').addEventListener('change', (e) => {
    const files = [...e.target.files];
    e.target.value = '';
    focusGame();
    takeUploads(files);
  });
  element('files').addEventListener('change', () => {
    showRemoval();
    focusGame();
  });
  element('download').addEventListener('click', () => {
    const name = element('files').value;
    if (name) download(name, chosenBytes(name));
    focusGame();
  });
  element('remove').addEventListener('click', removeChosen);
  element('reset-all').addEventListener('click', removeAll);
  element('fullscreen').addEventListener('click', () => {
    luma.toggleFullscreen();
    focusGame();
  });

  // ------------------------------------------------------------ console and the end

  // The console pane shows the program's text lines, without the terminal's control sequences.
  const CONTROL = /\x1B(\[[0-9;?]*[ -\/]*[@-~]|[@-Z\\-_])/g;
  Module.print = (text) => {
    const out = element('console');
    out.textContent += text.replace(CONTROL, '') + '\n';
    out.scrollTop = out.scrollHeight;
  };
  Module.printErr = Module.print;
  element('console-toggle').addEventListener('click', () => {
    element('console').hidden = !element('console').hidden;
    focusGame();
  });

  // Leaving the page while the editor holds unsaved changes, or with files saved in a
  // visit without the store, asks first.
  addEventListener('beforeunload', (e) => {
    if (!luma.unsaved && !luma.unkept) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // A start that failed with the person's copies of shipped files in place is
  // tried again without them; any other end is said as it is.
  Module.onExit = (code) => {
    luma.exitCode = code;
    luma.unsaved = false;  // a changed level went to a rescue file on the way out
    const suspects = code !== 0 && !luma.touched ? overrides() : [];
    if (suspects.length) {
      rememberHeld([...stored.held.keys(), ...suspects]);
      luma.unkept = false;  // nothing the person did
      location.reload();
      return;
    }
    if (code === 0) return say('Das Programm ist beendet. Neu laden startet es wieder.');
    element('console').hidden = false;
    const own = overrides().length
      ? ' Liegt es an deinen Dateien, stellt "Alles zurücksetzen" die mitgelieferten wieder her.' : '';
    say('Das Programm ist mit Code ' + code + ' abgebrochen (warum, steht in der Konsole). Neu laden ' +
        'startet es wieder.' + own);
  };
})();
