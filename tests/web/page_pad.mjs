// The page's gamepads: navigator.getGamepads replaced by a stand-in whose
// standard-mapping pads the test plugs in and out and presses.
import {fail, open, sleep, waitFor} from './page_driver.mjs';

// Button indices of the standard mapping.
const A = 0, Y = 3, START = 9, DOWN = 13;

// In the page: pads[i] a plugged-in pad's pressed buttons and axes.
function installPads() {
  window.pads = [null, null, null, null];
  navigator.getGamepads = () => pads.map((pad, index) => pad && {
    index, id: 'stand-in', connected: true, mapping: 'standard', timestamp: performance.now(),
    buttons: pad.buttons.map((pressed) => ({pressed, touched: pressed, value: pressed ? 1 : 0})),
    axes: pad.axes.slice(),
  });
  window.plug = (index, on) => {
    pads[index] = on ? {buttons: Array(17).fill(false), axes: [0, 0, 0, 0]} : null;
    dispatchEvent(new Event(on ? 'gamepadconnected' : 'gamepaddisconnected'));
  };
}

const plug = (page, pad, on) => page.evaluate((p, o) => plug(p, o), pad, on);
const button = (page, pad, index, down) => page.evaluate((p, i, d) => { pads[p].buttons[i] = d; }, pad, index, down);
const axis = (page, pad, index, value) => page.evaluate((p, i, v) => { pads[p].axes[i] = v; }, pad, index, value);

async function holdButton(page, pad, index, ms) {
  await button(page, pad, index, true);
  await sleep(ms);
  await button(page, pad, index, false);
  await sleep(150);
}

// The keyboard's stand.lvl run (game.png, back.png) played with two pads:
// pad 1 plugged in, Down, plugged out while it holds Down (its key must go up,
// the menu stay); pad 0 on to "TESTEN", Y for the file chooser, stand.lvl, the
// stick left, A to jump, Start to leave. f12Shows compares a moment's screenshot.
export async function padGame(browser, url, f12Shows, step) {
  const {page} = await open(browser, url);
  await page.evaluate(installPads);
  await sleep(500);
  const levels = await page.evaluate(() => luma.files().filter((n) => n.endsWith('.lvl')));
  if (!levels.includes('stand.lvl')) fail('no stand.lvl for the pad to play: ' + levels.join(' '));

  const keep = () => page.evaluate(() => { window.kept = luma.screen(); });
  const same = () => page.evaluate(() => luma.screen().every((v, i) => v === kept[i]));
  await keep();
  await plug(page, 1, true);
  await button(page, 1, DOWN, true);
  await waitFor(page, () => luma.screen().some((v, i) => v !== kept[i]), 'the menu to follow pad 1\'s Down', 5000);
  await sleep(200);
  await plug(page, 1, false);
  await sleep(800);
  await keep();
  await sleep(1000);
  if (!(await same())) fail('the menu moves on after the pad holding Down was plugged out');
  step('a second pad moved the menu; plugged out while holding Down, its key went up');

  await plug(page, 0, true);
  for (let i = 0; i < 3; ++i) await holdButton(page, 0, DOWN, 100);
  await holdButton(page, 0, A, 100);
  await sleep(300);
  await holdButton(page, 0, Y, 100);
  await sleep(300);
  for (let i = 0; i < levels.indexOf('stand.lvl'); ++i) await holdButton(page, 0, DOWN, 100);
  await holdButton(page, 0, A, 100);
  await sleep(1000);
  await axis(page, 0, 0, -1);
  await sleep(2000);
  await axis(page, 0, 0, 0);
  await holdButton(page, 0, A, 300);
  await sleep(2000);
  await f12Shows(page, 'game.png');
  await holdButton(page, 0, START, 100);
  await sleep(500);
  await f12Shows(page, 'back.png');
  step('the pad chose stand.lvl with Y, walked, jumped and left as the keyboard did');
  await page.close();
}
