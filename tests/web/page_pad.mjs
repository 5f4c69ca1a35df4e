// The page's gamepads: navigator.getGamepads replaced by a stand-in whose
// standard-mapping pads the test plugs in and out and presses.
import {fail, open, sleep, waitFor} from './page_driver.mjs';

const message = (page) => page.evaluate(() => document.getElementById('message').textContent);

// Button indices of the standard mapping.
const A = 0, Y = 3, START = 9, DOWN = 13;

// In the page: pads[i] a plugged-in pad's pressed buttons and axes; with before, pad 0 is
// plugged in already, as one the browser knew before the page loaded.
function installPads(before) {
  window.pads = [null, null, null, null];
  const gamepad = (pad, index) => pad && {
    index, id: 'stand-in (STANDARD GAMEPAD)', connected: true, mapping: 'standard', timestamp: performance.now(),
    buttons: pad.buttons.map((pressed) => ({pressed, touched: pressed, value: pressed ? 1 : 0})),
    axes: pad.axes.slice(),
  };
  navigator.getGamepads = () => pads.map(gamepad);
  const unplugged = () => ({buttons: Array(17).fill(false), axes: [0, 0, 0, 0]});
  window.plug = (index, on) => {
    const event = new Event(on ? 'gamepadconnected' : 'gamepaddisconnected');
    event.gamepad = gamepad(pads[index] || unplugged(), index);
    pads[index] = on ? unplugged() : null;
    dispatchEvent(event);
  };
  if (before) pads[0] = unplugged();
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
  await page.evaluate(installPads, false);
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

// A pad the browser knew before the page loaded (no event comes for it): the page names it
// before the program runs, and its first press moves the menu and starts the sound.
export async function padBeforeLoad(browser, url, step) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on('pageerror', (error) => fail('page error: ' + error.message));
  await page.evaluateOnNewDocument(installPads, true);
  await page.goto(url, {waitUntil: 'domcontentloaded'});
  const early = await message(page);
  if (early !== 'Gamepad: stand-in') fail('while loading the page says "' + early + '", not "Gamepad: stand-in"');
  await waitFor(page, () => window.luma && luma.frames > 0, 'the first frame');
  await sleep(500);
  await page.evaluate(() => { window.kept = luma.screen(); });
  if (await page.evaluate(() => !!luma.soundOn)) fail('the sound ran before anything was pressed');
  await button(page, 0, DOWN, true);
  await waitFor(page, () => luma.screen().some((v, i) => v !== kept[i]), 'the menu to follow the pad\'s Down', 5000);
  await button(page, 0, DOWN, false);
  if (!(await page.evaluate(() => luma.soundOn))) fail('the pad\'s first press did not start the sound');
  await plug(page, 0, false);
  const gone = await message(page);
  if (gone !== 'Gamepad getrennt: stand-in') fail('after the pad was plugged out the page says "' + gone + '"');
  step('a pad known before the page loaded was named at once, moved the menu and started the sound');
  await context.close();
}
