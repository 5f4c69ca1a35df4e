// The page in headless chromium, driven with real key events through the
// DevTools protocol: the start menu and a game compared with the native
// headless screenshots of the same moments (F12 in the page writes them with
// the same PNG writer), the canvas against the machine's screen, the demo level
// played, a level built in the editor found again after a reload, played and
// downloaded, the same game played with gamepads, Escape locked in fullscreen,
// undo and redo in the editor with a German keyboard's Ctrl+Z and Ctrl+Y, the
// game on a phone's touch screen, the picture fitting the window, the progress
// while loading, Chromium's own screenshot, installability, a start offline,
// and the person's files kept apart from the shipped ones (page_keep.mjs).
// Usage: node page_test.mjs PAGE_DIR REFERENCE_DIR OUT_DIR
// REFERENCE_DIR holds the native run's menu.png, game.png, back.png, chooser.png, stand.lvl
// and stand.script.
import {execFileSync} from 'node:child_process';
import {cpSync, existsSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {editLevel, fail, frames, hold, keys, open, serve, sleep, start, testLevel, typeText, waitFor} from './page_driver.mjs';
import {keepFiles} from './page_keep.mjs';
import {padBeforeLoad, padGame} from './page_pad.mjs';

const [pageDir, referenceDir, outDir] = process.argv.slice(2);
const step = (text) => console.log('page_test: ' + text);

// F12 until the page's newest screenshot equals the native one (at most 30 tries); the
// last one the page took is kept as page_NAME in the output directory when none does.
async function f12Shows(page, name) {
  const expected = readFileSync(join(referenceDir, name));
  let shot;
  for (let attempt = 1; attempt <= 30; ++attempt) {
    const before = await page.evaluate(() => luma.files().filter((n) => n.startsWith('shot')).length);
    await page.keyboard.press('F12');
    await waitFor(page, (n) => luma.files().filter((f) => f.startsWith('shot')).length > n, 'F12', 5000, before);
    shot = Buffer.from(await page.evaluate(() => {
      const shots = luma.files().filter((n) => n.startsWith('shot'));
      return Array.from(luma.file(shots[shots.length - 1]));
    }));
    if (shot.equals(expected)) {
      await canvasShowsScreen(page);
      step(`F12 shows ${name} (try ${attempt})`);
      return;
    }
    await sleep(300);
  }
  writeFileSync(join(outDir, 'page_' + name), shot);
  fail(`the page never showed ${name} (its last screenshot is page_${name})`);
}

// The canvas' pixels are the screen through the palette (6-bit values widened as the PNG has them).
async function canvasShowsScreen(page) {
  const differing = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
    const screen = luma.screen(), palette = luma.palette();
    const widen = (v) => (v << 2) | (v >> 4);
    let count = 0;
    for (let i = 0; i < screen.length; ++i) {
      const c = screen[i] * 3;
      if (rgba[i * 4] !== widen(palette[c]) || rgba[i * 4 + 1] !== widen(palette[c + 1]) ||
          rgba[i * 4 + 2] !== widen(palette[c + 2]))
        ++count;
    }
    return count;
  });
  if (differing) fail(`the canvas differs from the screen in ${differing} pixels`);
}




// The input script's key and type lines as real key events, its waits as pauses.
async function playScript(page, file) {
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const [verb, ...rest] = line.split(' ');
    const arg = rest.join(' ');
    if (verb === 'key') await keys(page, [arg]);
    else if (verb === 'type') await typeText(page, arg);
    else if (verb === 'wait') await sleep(Number(arg));
  }
}

// The level's bytes as text with its save date (the clock's, a length byte
// before it, zeros after it) taken out; and that date.
function withoutDate(bytes) {
  const text = bytes.toString('latin1');
  const date = /[\s\S][A-Za-z]+, \d+\.\d+\.\d{4} \d+:\d+ Uhr\0*/;
  const found = date.exec(text);
  if (!found) fail('no save date in stand.lvl');
  return [text.replace(date, ''), found[0].slice(1).replace(/\0+$/, '')];
}


// A file from the computer: a name the file box takes is loaded, another refused.
async function upload(page) {
  const input = await page.$('#upload');
  const good = join(outDir, 'hoch.lvl'), bad = join(outDir, 'Zu Lang Name.LVL');
  writeFileSync(good, 'level');
  writeFileSync(bad, 'level');
  await input.uploadFile(bad);
  await waitFor(page, () => document.getElementById('message').textContent.includes('nicht geladen'), 'the refusal');
  await input.uploadFile(good);
  await waitFor(page, () => luma.files().includes('hoch.lvl'), 'the upload');
  if (await page.evaluate(() => luma.files().some((n) => n.includes('LVL')))) fail('a refused name was loaded');
  step('a file with a fitting name loaded, one without refused');
}

// Ctrl with a letter key as a German keyboard (QWERTZ) reports it: the key's
// place in code, the layout's letter in key.
async function germanCtrl(session, code, key) {
  const send = (type, code, key, vk, modifiers) =>
    session.send('Input.dispatchKeyEvent', {type, code, key, windowsVirtualKeyCode: vk, modifiers});
  const ctrl = 2, vk = key.toUpperCase().charCodeAt(0);
  await send('rawKeyDown', 'ControlLeft', 'Control', 17, ctrl);
  await send('rawKeyDown', code, key, vk, ctrl);
  await send('keyUp', code, key, vk, ctrl);
  await send('keyUp', 'ControlLeft', 'Control', 17, 0);
}

// In the editor on bau.lvl a tile painted, then Ctrl+Z and Ctrl+Y on a German
// keyboard (code "KeyY" with key "z", "KeyZ" with "y"): the tile goes, and comes back.
async function germanUndo(browser, url) {
  const {page} = await open(browser, url);
  const session = await page.createCDPSession();
  await editLevel(page, 'bau.lvl');
  await keys(page, ['Down', 'Down', 'Down', 'Down', 'Down', 'Down', 'Right', 'Right']);
  await sleep(500);
  const keep = (name) => page.evaluate((n) => { (window.kept ||= {})[n] = luma.screen(); }, name);
  const shows = (name, what) =>
    waitFor(page, (n) => luma.screen().every((v, i) => v === kept[n][i]), what, 10000, name);
  await keep('unpainted');
  await keys(page, ['Return']);
  await waitFor(page, () => luma.screen().some((v, i) => v !== kept.unpainted[i]), 'the painted tile', 10000);
  await sleep(500);
  await keep('painted');
  await germanCtrl(session, 'KeyY', 'z');
  await shows('unpainted', 'Ctrl+Z (KeyY, "z") to take the tile back');
  await germanCtrl(session, 'KeyZ', 'y');
  await shows('painted', 'Ctrl+Y (KeyZ, "y") to paint it again');
  step('on a German keyboard Ctrl+Z took the painted tile back, Ctrl+Y painted it again');
  await page.close();
}

// The page's own controls on a fresh start menu: keys the game uses never
// scroll the page, Ctrl+Alt with a letter reaches the program whole, the
// fullscreen button and F11, the speaker's click on a menu move, and the pointer
// locked while the editor's creature mode polls the mouse.
async function pageControls(browser, url) {
  let {page} = await open(browser, url);
  await page.evaluate(() => {
    document.body.append(Object.assign(document.createElement('div'), {style: 'height: 5000px'}));
    window.seen = {kept: [], queued: [], tones: []};
    addEventListener('keydown', (e) => { if (!e.defaultPrevented) seen.kept.push(e.code); });
    luma.events.push = function (event) {
      seen.queued.push(event);
      return Array.prototype.push.call(this, event);
    };
    const tone = luma.tone;
    luma.tone = (hz) => (seen.tones.push(hz), tone(hz));
  });
  await sleep(300);

  const gameKeys = ['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Space', 'PageDown', 'PageUp', 'End',
                    'Home', 'Tab', 'Backspace', 'F1', 'Slash', 'Quote'];
  for (const key of gameKeys) await page.keyboard.press(key);
  await page.keyboard.down('ControlLeft');
  await page.keyboard.down('AltLeft');
  await page.keyboard.press('KeyX');
  await page.keyboard.up('AltLeft');
  await page.keyboard.up('ControlLeft');
  await sleep(200);
  const result = await page.evaluate(() => ({...seen, scrolled: scrollY, audio: luma.audio && {
    type: luma.oscillator.type, hz: luma.oscillator.frequency.value}}));
  if (result.kept.length) fail('keys left to the browser: ' + result.kept.join(' '));
  if (result.scrolled !== 0) fail(`the keys scrolled the page by ${result.scrolled} pixels`);
  const downs = result.queued.filter((e) => e.kind === 1);
  const x = downs.find((e) => e.text === 'KeyX');
  if (!['ControlLeft', 'AltLeft', 'KeyX'].every((code) => downs.some((e) => e.text === code)) || !x || !(x.flags & 4))
    fail('Ctrl+Alt+X did not reach the program whole: ' + JSON.stringify(downs.slice(-3)));
  if (!['AltLeft', 'ControlLeft'].every((code) => result.queued.some((e) => e.kind === 2 && e.text === code)))
    fail('Ctrl or Alt was never released');
  step(`${gameKeys.length} game keys did not scroll the page; Ctrl+Alt+X reached the program`);

  // Down in the start menu clicks the speaker: 1000 Hz, then silence.
  const click = result.tones.indexOf(1000);
  if (click < 0 || !result.tones.slice(click).includes(0)) fail('no click on a menu move: ' + result.tones.join(' '));
  if (!result.audio || result.audio.type !== 'square' || result.audio.hz !== 1000)
    fail('the speaker is not a 1000 Hz square wave: ' + JSON.stringify(result.audio));
  await waitFor(page, () => luma.audio.state === 'suspended', 'the sound device to rest while silent');
  step('a menu move clicks the speaker (a 1000 Hz square wave), which rests afterwards');

  const steps = [['button', () => page.click('#fullscreen'), 'play'], ['F11', () => page.keyboard.press('F11'), null],
                 ['F11', () => page.keyboard.press('F11'), 'play'], ['F11', () => page.keyboard.press('F11'), null]];
  for (const [what, act, expected] of steps) {
    await act();
    await waitFor(page, (id) => ((document.fullscreenElement || {}).id || null) === id, `${what} to give ${expected}`,
                  5000, expected);
    const box = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return [parseFloat(canvas.style.width), parseFloat(canvas.style.height)];
    });
    if (box[0] * 3 !== box[1] * 4) fail(`the canvas is ${box.join(' x ')} after ${what}, not 4:3`);
  }
  step('the fullscreen button and F11 switch fullscreen on, F11 off again, the canvas at 4:3');
  await page.close();

  // In the editor on demo.lvl: Space, "MODUS -> WESEN".
  ({page} = await open(browser, url));
  await editLevel(page, 'demo.lvl');
  await keys(page, ['Space', 'Up', 'Up', 'Return']);
  await waitFor(page, () => document.pointerLockElement === document.getElementById('screen'),
                'the pointer locked in the creature mode', 10000);
  await keys(page, ['Space']);
  await waitFor(page, () => document.pointerLockElement === null, 'the pointer released at the menu', 10000);
  step('the pointer is locked while the creature mode polls the mouse, and released at its menu');
  await page.close();
}

// Fullscreen locks Escape for the game where the browser can, and leaving it unlocks.
async function escapeLocked(browser, url) {
  const {page} = await open(browser, url);
  await page.evaluate(() => {
    window.locks = [];
    const keyboard = {lock: (keys) => (locks.push(keys.join(' ')), Promise.resolve()), unlock: () => locks.push('unlock')};
    Object.defineProperty(navigator, 'keyboard', {value: keyboard});
  });
  for (const [act, expected] of [[() => page.click('#fullscreen'), 'play'], [() => page.keyboard.press('F11'), null]]) {
    await act();
    await waitFor(page, (id) => ((document.fullscreenElement || {}).id || null) === id, 'fullscreen ' + expected,
                  5000, expected);
  }
  // fullscreenchange, which locks and unlocks, comes after fullscreenElement changed
  await waitFor(page, () => locks.length >= 2, 'the keyboard lock and unlock', 5000);
  const locks = await page.evaluate(() => locks.join(', '));
  if (locks !== 'Escape, unlock') fail('the keyboard locks in and out of fullscreen: ' + locks);
  step('fullscreen locks Escape for the game, leaving it unlocks');
  await page.close();
}

// Without IndexedDB, and with a full store: one message, the file kept in memory.
async function storageFaults(browser, url) {
  const faults = {
    'no store': () => { delete window.indexedDB; },
    'full store': () => {
      IDBObjectStore.prototype.put = () => { throw new DOMException('full', 'QuotaExceededError'); };
    },
  };
  for (const [name, fault] of Object.entries(faults)) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(fault);
    await page.goto(url);
    await waitFor(page, () => window.luma && luma.frames > 0, 'the first frame');
    await page.keyboard.press('F12');
    await waitFor(page, () => luma.files().some((n) => n.startsWith('shot')), 'the screenshot');
    const message = await page.evaluate(() => document.getElementById('message').textContent);
    const expected = name === 'no store' ? 'keinen dauerhaften Speicher' : 'Speicher des Browsers ist voll';
    if (!message.includes(expected)) fail(`${name}: the page says "${message}"`);
    step(`${name}: "${message}"`);
    await page.close();
  }
}

// ------------------------------------------------------------ touch screen

const phone = (width, height) => ({mobile: true, width, height, deviceScaleFactor: 3, screenOrientation:
  width < height ? {type: 'portraitPrimary', angle: 0} : {type: 'landscapePrimary', angle: 90}});
const UPRIGHT = phone(390, 844);
const LYING = phone(844, 390);
const SMALL_LYING = phone(568, 320);

// The page's boxes: the view, the picture and its stage, the two groups of keys, every key
// shown, the bar's controls, and how wide the page is.
const touchBoxes = (page) => page.evaluate(() => {
  const box = (e) => e.getBoundingClientRect().toJSON();
  const of = (id) => box(document.getElementById(id));
  const shown = (selector) => [...document.querySelectorAll(selector)].filter((e) => e.getClientRects().length);
  return {view: {right: innerWidth, bottom: innerHeight}, canvas: of('screen'), stage: of('stage'), cross: of('cross'),
          keys: of('keys'), controls: shown('.touch-only button').map(box), bar: shown('#bar button, #bar select').map(box),
          pageWidth: document.documentElement.scrollWidth};
});

const upright = (b) => b.cross.top >= b.canvas.bottom && b.keys.top >= b.canvas.bottom;
const lying = (b) => b.cross.right <= b.canvas.left && b.keys.left >= b.canvas.right;

// The keys placed as placed(boxes) says, all in view and thumb-sized; nothing sticking out
// sideways; the bar's controls thumb-sized; the picture at 4:3 and as large as its stage
// allows (a whole factor of the screen's pixels may leave a little of it).
async function touchFits(page, what, placed) {
  const b = await touchBoxes(page);
  const inside = (c) => c.left >= 0 && c.top >= 0 && c.right <= b.view.right + 0.5 && c.bottom <= b.view.bottom + 0.5;
  const room = Math.min(b.stage.width, b.stage.height * 4 / 3);
  if (!placed(b) || ![b.canvas, ...b.controls].every(inside) || b.pageWidth > b.view.right ||
      [...b.controls, ...b.bar].some((c) => c.width < 44 || c.height < 44) ||
      Math.abs(b.canvas.width * 3 - b.canvas.height * 4) > 1 || b.canvas.width < room * 0.85 - 1)
    fail(`${what}: the picture or the controls are misplaced: ${JSON.stringify(b)}`);
  return b;
}

// Upright the keys lie below the picture, lying beside it, on small phones too and after
// a turn; upright on a phone the picture is as wide as the phone.
async function touchLayout(page, session) {
  const cases = [
    ['390 x 844', UPRIGHT, (b) => upright(b) && b.canvas.width === b.view.right],
    ['844 x 390', LYING, lying],
    ['568 x 320', SMALL_LYING, lying],
    ['360 x 640', phone(360, 640), upright],
    ['360 x 640 turned', phone(640, 360), lying],
  ];
  for (const [name, metrics, placed] of cases) {
    await session.send('Emulation.setDeviceMetricsOverride', metrics);
    await sleep(300);
    await touchFits(page, name, placed);
  }
  await session.send('Emulation.setDeviceMetricsOverride', UPRIGHT);
  step(`on a phone at ${cases.map((c) => c[0]).join(', ')} the keys lie below the picture upright and beside it ` +
       'lying, all in view and thumb-sized, the picture as large as fits');
}

// Fingers on the on-screen controls: down(id, selector) puts finger id on the control's
// middle, up(id) lifts it again; tap(selector) does both.
function fingers(page, session) {
  const at = {};
  const down = async (id, selector) => {
    at[id] = await page.$eval(selector, (e) => {
      const r = e.getBoundingClientRect();
      return {x: r.left + r.width / 2, y: r.top + r.height / 2};
    });
    await session.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{id, ...at[id]}]});
  };
  const up = async (id) => {
    await session.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: [{id, ...at[id]}]});
    delete at[id];
  };
  const tap = async (selector, times = 1) => {
    for (let i = 0; i < times; ++i) {
      await down(0, selector);
      await up(0);
      await sleep(60);
    }
  };
  const hold = async (selector, ms) => {
    await down(0, selector);
    await sleep(ms);
    await up(0);
  };
  return {down, up, tap, hold};
}

const control = (code) => `.touch-only [data-code="${code}"]:not([data-text])`;

// A phone's tab (upright, a touch screen) on the page in the browser context, with its
// fingers; the key presses and releases it queues (not the repeats) noted in keyEvents.
async function openPhone(context, url, metrics = UPRIGHT) {
  let session;
  const {page} = await open(context, url, async (page) => {
    session = await page.createCDPSession();
    await session.send('Emulation.setDeviceMetricsOverride', metrics);
    await session.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  });
  await page.evaluate(() => {
    window.keyEvents = [];
    luma.events.push = function (event) {
      if ((event.kind === 1 && !(event.flags & 8)) || event.kind === 2)
        keyEvents.push((event.kind === 1 ? '+' : '-') + event.text);
      return Array.prototype.push.call(this, event);
    };
  });
  return {page, session, touch: fingers(page, session)};
}

// A phone with nothing stored yet: the controls shown and laid out, the start menu as
// natively; stand.lvl (loaded from the computer) named on the phone's keyboard, walked into
// its left edge and jumped as the keyboard's run does, Escape. Reloaded: the chooser the
// "*.lvl" key opens as natively, demo.lvl chosen in it, walked right and jumped with two
// fingers at once; then a drag in the editor's creature mode.
async function touchPlay(browser, url) {
  const context = await browser.createBrowserContext();
  let {page, session, touch} = await openPhone(context, url);
  if (!(await page.evaluate(() => document.body.classList.contains('touch')))) fail('no touch controls on a phone');
  await touchLayout(page, session);
  await touchFullscreen(page, touch);
  await (await page.$('#upload')).uploadFile(join(referenceDir, 'stand.lvl'));
  await waitFor(page, () => luma.files().includes('stand.lvl'), 'stand.lvl loaded');
  await f12Shows(page, 'menu.png');
  await touch.tap(control('ArrowDown'), 4);
  await touch.tap(control('Enter'));
  await sleep(300);
  await touch.tap('#keyboard');
  await waitFor(page, () => document.activeElement === document.getElementById('typed'), 'the phone\'s keyboard');
  await page.keyboard.type('stand.lvx', {delay: 30});
  await page.keyboard.press('Backspace');
  await page.keyboard.type('l', {delay: 30});
  await page.keyboard.press('Enter');
  await sleep(1000);
  await touch.hold(control('ArrowLeft'), 2000);
  await touch.hold(control('ControlLeft'), 300);
  await sleep(1000);
  await f12Shows(page, 'game.png');
  await touch.hold(control('Escape'), 100);
  await sleep(500);
  await f12Shows(page, 'back.png');
  step('stand.lvl named on the phone\'s keyboard and played with the cross and jump as with the keys');
  await page.close();

  ({page, touch} = await openPhone(context, url));
  await sleep(500);
  await touch.tap(control('ArrowDown'), 4);
  await touch.tap(control('Enter'));
  await sleep(300);
  await touch.tap('[data-text="*.lvl"]');
  await sleep(500);
  await f12Shows(page, 'chooser.png');
  const levels = await page.evaluate(() => luma.files().filter((n) => n.endsWith('.lvl')));
  await touch.tap(control('ArrowDown'), levels.indexOf('demo.lvl'));
  await touch.tap(control('Enter'));
  await sleep(1000);
  const screen = () => page.evaluate(() => Array.from(luma.screen()));
  const differs = (a, b) => a.some((v, i) => v !== b[i]);
  const still = await screen();
  await page.evaluate(() => { keyEvents.length = 0; });
  await touch.down(1, control('ArrowRight'));
  await sleep(1000);
  const walked = await screen();
  await touch.down(2, control('ControlLeft'));
  await sleep(300);
  await touch.up(2);
  await sleep(500);
  await touch.up(1);
  const order = await page.evaluate(() => keyEvents.join(' '));
  if (order !== '+ArrowRight +ControlLeft -ControlLeft -ArrowRight') fail('two fingers gave the keys ' + order);
  if (!differs(still, walked) || !differs(walked, await screen())) fail('the game did not react to the fingers');
  step('demo.lvl chosen after "*.lvl", walked right and jumped with two fingers at once');
  await page.close();
  const phoneTab = await openPhone(context, url);
  await touchDrag(phoneTab);
  await phoneTab.page.close();
  await touchEditor(context, url);
  await context.close();
}

// "Vollbild" on a phone puts the play area into fullscreen, the picture with its keys, and
// the key it adds there leaves it.
async function touchFullscreen(page, touch) {
  await page.click('#fullscreen');
  await waitFor(page, () => (document.fullscreenElement || {}).id === 'play', 'the play area in fullscreen', 5000);
  await sleep(300);
  await touchFits(page, 'in fullscreen', upright);
  await touch.tap('#leave');
  await waitFor(page, () => !document.fullscreenElement && !document.getElementById('leave').getClientRects().length,
                'the key on the screen to leave fullscreen', 5000);
  step('"Vollbild" on a phone showed the picture with its keys, and the key on the screen left it');
}

// The editor by touch alone on a small phone lying: its keys shown only there; bau.lvl named
// on the phone's keyboard, which closes at Enter on the screen; a cell painted, taken back
// and painted again with the undo and redo keys; the level saved through the menu key, and
// there after a reload.
async function touchEditor(context, url) {
  const {page, touch} = await openPhone(context, url, SMALL_LYING);
  const shownKeys = () => page.$$eval('#keys button', (keys) =>
    keys.filter((k) => k.getClientRects().length).map((k) => k.textContent).join(' '));
  const inMenu = await shownKeys();
  await sleep(500);
  await touch.tap(control('ArrowDown'), 3);
  await touch.tap(control('Enter'));
  await waitFor(page, () => document.body.classList.contains('editor'), 'the editor\'s keys', 5000);
  const inEditor = await shownKeys();
  if (inMenu.includes('Menü') || !inEditor.includes('Menü') || inEditor.includes('Sprung'))
    fail(`the keys in the start menu: ${inMenu}; in the editor: ${inEditor}`);
  await touchFits(page, 'the editor at 568 x 320', lying);

  await touch.tap(control('ArrowDown'));
  await touch.tap(control('Enter'));
  await sleep(300);
  await touch.tap('#keyboard');
  await waitFor(page, () => document.activeElement === document.getElementById('typed'), 'the phone\'s keyboard');
  await page.keyboard.type('bau.lvl', {delay: 30});
  await touch.tap(control('Enter'));
  if (await page.evaluate(() => document.activeElement === document.getElementById('typed')))
    fail('the phone\'s keyboard stayed open after Enter on the screen');
  await sleep(1000);
  const shipped = await page.evaluate(() => Array.from(luma.file('bau.lvl')));
  await touch.tap(control('ArrowDown'), 3);
  await touch.tap(control('Enter'));
  await sleep(500);
  await touch.tap(control('ArrowDown'), 6);
  await touch.tap(control('ArrowRight'), 2);
  await sleep(500);
  const keep = (name) => page.evaluate((n) => { (window.kept ||= {})[n] = luma.screen(); }, name);
  const shows = (name, what) =>
    waitFor(page, (n) => luma.screen().every((v, i) => v === kept[n][i]), what, 10000, name);
  await keep('unpainted');
  await touch.tap(control('Enter'));
  await waitFor(page, () => luma.screen().some((v, i) => v !== kept.unpainted[i]), 'the painted cell', 10000);
  await sleep(500);
  await keep('painted');
  await touch.tap('[data-ctrl="z"]');
  await shows('unpainted', 'the undo key to take the cell back');
  await touch.tap('[data-ctrl="y"]');
  await shows('painted', 'the redo key to paint it again');

  await touch.tap('[data-code="Space"]');
  await sleep(300);
  await touch.tap(control('ArrowUp'));
  await touch.tap(control('Enter'));
  await sleep(500);
  await touch.tap(control('ArrowDown'), 2);
  await touch.tap(control('Enter'));
  await sleep(300);
  await touch.tap(control('Enter'));
  await waitFor(page, () => luma.ownFiles().includes('bau.lvl'), 'bau.lvl saved', 10000);
  const saved = await page.evaluate(() => Array.from(luma.file('bau.lvl')));
  if (saved.join() === shipped.join()) fail('the saved bau.lvl is the shipped one');
  await page.goto(page.url());
  await waitFor(page, () => window.luma && luma.frames > 0, 'the first frame after a reload');
  if ((await page.evaluate(() => Array.from(luma.file('bau.lvl')))).join() !== saved.join())
    fail('the painted bau.lvl is gone after a reload');
  step('at 568 x 320 the editor by touch: its keys shown there alone, a cell painted, undone, redone and saved');
  await page.close();
}

// In the editor's creature mode on demo.lvl a finger dragged 60 page pixels right over the
// picture moves the mouse as far in screen pixels, and the pointer on the screen with it;
// "Ziehen" and "Schalter", shown only there, hold the left and the right button while a
// finger is on them, two fingers both.
async function touchDrag({page, session}) {
  await editLevel(page, 'demo.lvl');
  await keys(page, ['Space', 'Up', 'Up', 'Return']);
  await waitFor(page, () => luma.wantCapture, 'the creature mode', 10000);
  await sleep(500);
  const before = await page.evaluate(() => {
    window.moved = 0;
    const push = luma.events.push;
    window.buttons = [];
    luma.events.push = function (event) {
      if (event.kind === 4) moved += event.a;
      if (event.kind === 5) buttons.push(event.a);
      return push.call(this, event);
    };
    return Array.from(luma.screen());
  });
  const box = await page.$eval('#screen', (e) => e.getBoundingClientRect().toJSON());
  const mark = () => page.$eval('#pointer', (e) => {
    const r = e.getBoundingClientRect();
    return e.getClientRects().length ? r.left + r.width / 2 : null;
  });
  const markBefore = await mark();
  const y = box.top + box.height / 2;
  await session.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{id: 7, x: box.left + 100, y}]});
  for (const x of [120, 140, 160])
    await session.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [{id: 7, x: box.left + x, y}]});
  await session.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: [{id: 7, x: box.left + 160, y}]});
  const expected = Math.trunc(60 * 320 / box.width);
  await waitFor(page, (b) => luma.screen().some((v, i) => v !== b[i]), 'the pointer to move', 5000, before);
  const moved = await page.evaluate(() => moved);
  if (moved !== expected) fail(`a drag of 60 page pixels moved the mouse by ${moved}, not ${expected}`);
  await sleep(200);
  const markAfter = await mark();
  const pixel = box.width / 320;
  if (markBefore === null || markAfter === null || Math.abs(markAfter - markBefore - moved * pixel) > pixel)
    fail(`the page's pointer mark went from ${markBefore} to ${markAfter}, not ${moved} screen pixels right`);
  step(`in the creature mode a finger's drag moved the mouse ${moved} screen pixels, the page's pointer mark with it`);

  const drag = '#keys [data-button="1"]';
  const shown = () => page.$eval(drag, (e) => e.getBoundingClientRect().height > 0);
  if (!(await shown())) fail('"Ziehen" is not shown in the creature mode');
  const {down, up} = fingers(page, session);
  await down(3, drag);
  await down(4, '#keys [data-button="2"]');
  await up(3);
  await up(4);
  const pressed = await page.evaluate(() => buttons);
  if (pressed.join() !== '1,3,2,0') fail(`"Ziehen" and "Schalter" gave the buttons ${pressed.join()}, not 1,3,2,0`);
  await keys(page, ['Space']);
  await waitFor(page, () => !luma.wantCapture, 'the menu over the creature mode', 10000);
  if (await shown()) fail('"Ziehen" is still shown at the menu');
  step('"Ziehen" and "Schalter" held the mouse buttons in the creature mode, and were gone at its menu');
}

// ------------------------------------------------------------ the page itself

// Where the picture, the stage and the bar lie in a tab's view.
const pageBoxes = (page) => page.evaluate(() => {
  const of = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
  return {view: {width: innerWidth, height: innerHeight}, canvas: of('screen'), stage: of('stage'), bar: of('bar'),
          console: getComputedStyle(document.getElementById('console')).display !== 'none'};
});

// The picture wholly in the view and in its stage (the game's GELD bar at its top
// showing), at 4:3, in whole steps of 320 x 240 where one fits, and no step too small.
function checkFits(b, what) {
  const {canvas, stage, view} = b;
  const inside = canvas.left >= 0 && canvas.top >= 0 && canvas.right <= view.width && canvas.bottom <= view.height &&
                 canvas.top >= stage.top - 0.5 && canvas.bottom <= stage.bottom + 0.5 && canvas.bottom <= b.bar.top + 0.5;
  const room = Math.min(stage.width, stage.height * 4 / 3);
  const step = room >= 320 ? Math.floor(room / 320) * 320 : room;
  if (!inside || Math.abs(canvas.width - step) > 1 || Math.abs(canvas.width * 3 - canvas.height * 4) > 1)
    fail(`${what}: the picture does not fit: ${JSON.stringify(b)}`);
}

// On a first visit at each window size (a new browser context each), in a game with the
// console pane opened, the picture fits; one tab resized through the sizes too.
async function layoutFits(browser, url) {
  const sizes = [[1280, 800], [1366, 768], [390, 844], [360, 640], [3840, 2160]];
  for (const [width, height] of sizes.slice(0, 3)) {
    const context = await browser.createBrowserContext();
    const {page} = await open(context, url, (page) => page.setViewport({width, height}));
    await sleep(300);
    await testLevel(page, 'demo.lvl');
    await page.click('#console-toggle');
    await sleep(200);
    const b = await pageBoxes(page);
    if (!b.console) fail('the console pane did not open');
    checkFits(b, `first visit at ${width} x ${height}`);
    await context.close();
  }
  const {page} = await open(browser, url);
  for (const [width, height] of [...sizes, [1280, 800]]) {
    await page.setViewport({width, height});
    await sleep(200);
    checkFits(await pageBoxes(page), `resized to ${width} x ${height}`);
  }
  await page.click('#console-toggle');
  await page.evaluate(() => { document.getElementById('console').style.maxHeight = '20em'; });
  await sleep(200);
  checkFits(await pageBoxes(page), 'with a taller console pane');
  await page.close();
  step(`the picture fits on a first visit at ${sizes.slice(0, 3).map((s) => s.join(' x ')).join(', ')}, ` +
       'and after resizing and a pane change');
}

// A first visit on a slow network: the progress bar moves from the first bytes, the
// page's controls are disabled until the program runs, then usable.
async function loadingShown(browser, url) {
  const context = await browser.createBrowserContext();
  const {page} = await open(context, url, async (page) => {
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    await session.send('Network.emulateNetworkConditions',
                       {offline: false, latency: 20, downloadThroughput: 300 * 1024, uploadThroughput: -1});
    await page.evaluateOnNewDocument(() => {
      window.seenLoading = [];
      const note = () => {
        const bar = document.getElementById('progress');
        if (!bar) return;
        const controls = [...document.querySelectorAll('#bar button, #bar select, .touch-only button')];
        seenLoading.push({value: bar.value, shown: !document.getElementById('loading').hidden,
                          disabled: controls.every((c) => c.disabled), running: !!(window.luma && luma.frames)});
      };
      setInterval(note, 20);
    });
  });
  const seen = await page.evaluate(() => seenLoading);
  const before = seen.filter((s) => !s.running);
  const moving = new Set(before.filter((s) => s.value > 0 && s.value < 1).map((s) => s.value));
  if (moving.size < 3) fail(`the progress bar hardly moved: ${JSON.stringify([...moving])}`);
  if (!before.every((s) => s.disabled && s.shown)) fail('a control was usable before the program ran');
  const after = await page.evaluate(() => ({hidden: document.getElementById('loading').hidden,
    // "Löschen" and "Alles zurücksetzen" follow the person's files
    enabled: [...document.querySelectorAll('#bar button:not(#remove):not(#reset-all), #bar select')]
        .every((c) => !c.disabled)}));
  if (!after.hidden || !after.enabled) fail('after loading: ' + JSON.stringify(after));
  step(`loading showed ${moving.size} steps of progress, the controls disabled until the program ran`);
  await context.close();
}

// The service worker's cache of this version of the page, once it is complete.
const keptFiles = (page) => waitFor(page, async () => {
  const names = await caches.keys();
  if (names.length !== 1) return false;
  const kept = await (await caches.open(names[0])).keys();
  return kept.length >= 8 && navigator.serviceWorker.controller ? names[0] : false;
}, 'the service worker to keep the page', 20000).then(() => page.evaluate(async () => (await caches.keys())[0]));

// Chromium's own check finds the page installable; without the network it starts
// again from the service worker's cache; a new version replaces the old one and
// its cache (on a copy of the page, changed meanwhile).
async function offlineAndInstallable(browser) {
  const copy = join(outDir, 'page_copy');
  rmSync(copy, {recursive: true, force: true});
  cpSync(pageDir, copy, {recursive: true});
  const {server, url} = await serve(copy);
  try {
    // In the browser's own context: Chromium installs nothing from an incognito one.
    let {page} = await open(browser, url);
    await page.reload();
    await waitFor(page, () => window.luma && luma.frames > 0, 'the first frame after a reload');
    const oldCache = await keptFiles(page);
    const session = await page.createCDPSession();
    const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
    if (installabilityErrors.length) fail('not installable: ' + JSON.stringify(installabilityErrors));
    const manifest = await session.send('Page.getAppManifest');
    if (manifest.errors.length) fail('the manifest: ' + JSON.stringify(manifest.errors));
    step('Chromium finds the page installable');

    await session.send('Network.enable');
    await session.send('Network.emulateNetworkConditions',
                       {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
    const response = await page.reload();
    if (!response.fromServiceWorker()) fail('the page did not come from the service worker');
    await waitFor(page, () => window.luma && luma.frames > 0, 'the first frame offline');
    await sleep(500);
    await f12Shows(page, 'menu.png');
    await session.send('Network.emulateNetworkConditions',
                       {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
    step('offline the page started from the service worker\'s cache');

    // A new version: another index.html and service worker.
    const rewrite = (name, change) => {
      writeFileSync(join(copy, name), change(readFileSync(join(copy, name), 'utf8')));
      for (const suffix of ['.br', '.gz']) rmSync(join(copy, name + suffix), {force: true});
    };
    rewrite('index.html', (text) => text.replace('<body>', '<body data-version="2">'));
    rewrite('sw.js', (text) => text.replace(/tak_jr-[0-9a-f]+/, 'tak_jr-2'));
    await page.reload();
    await waitFor(page, async () => (await caches.keys()).join() === 'tak_jr-2', 'the new version\'s cache alone', 20000);
    await page.close();
    ({page} = await open(browser, url));
    if (await page.evaluate(() => document.body.dataset.version) !== '2') fail('the old page is still served');
    step(`a new version replaced ${oldCache} and its cache`);
    await page.close();
  } finally {
    server.kill();
  }
}

// How many of the screen's pixels a PNG of the page (base64) does not show: each screen
// pixel's middle in the picture's box (where the canvas lies in the PNG; the whole PNG when
// none is given) has its colour on the screen.
const wrongPixels = (page, png, box = null) => page.evaluate(async (png, box) => {
  const image = new Image();
  image.src = 'data:image/png;base64,' + png;
  await image.decode();
  const canvas = new OffscreenCanvas(image.width, image.height);
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  const rgba = context.getImageData(0, 0, image.width, image.height).data;
  const {left, top, width, height} = box || {left: 0, top: 0, width: image.width, height: image.height};
  const screen = luma.screen(), palette = luma.palette();
  const widen = (v) => (v << 2) | (v >> 4);
  let count = 0;
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      const at = (Math.floor(top + (y + 0.5) * height / 200) * image.width + Math.floor(left + (x + 0.5) * width / 320)) * 4;
      const c = screen[y * 320 + x] * 3;
      if ([0, 1, 2].some((i) => Math.abs(rgba[at + i] - widen(palette[c + i])) > 8)) ++count;
    }
  }
  return count;
}, png, box);

// Chromium's own screenshot of the start menu shows the picture, through the DevTools
// protocol and from the command line on a fresh profile (whose storage never answers).
async function screenshotShows(browser, url) {
  const {page} = await open(browser, url);
  await sleep(500);
  const session = await page.createCDPSession();
  const box = await page.$eval('#screen', (e) => e.getBoundingClientRect().toJSON());
  const {data} = await session.send('Page.captureScreenshot',
    {format: 'png', clip: {x: box.left, y: box.top, width: box.width, height: box.height, scale: 1}});
  const wrong = await wrongPixels(page, data);
  if (wrong > 320) {
    writeFileSync(join(outDir, 'page_capture.png'), Buffer.from(data, 'base64'));
    fail(`Chromium's screenshot differs from the screen in ${wrong} pixels (page_capture.png)`);
  }
  step(`Chromium's own screenshot shows the start menu (${wrong} pixels off)`);
  await page.close();

  const [width, height] = [800, 600];
  const shot = join(outDir, 'page_headless.png'), profile = join(outDir, 'headless_profile');
  rmSync(profile, {recursive: true, force: true});
  const started = Date.now();
  execFileSync(process.env.CHROMIUM || '/usr/bin/chromium',
               ['--headless', '--no-sandbox', '--hide-scrollbars', `--user-data-dir=${profile}`,
                `--window-size=${width},${height}`, '--virtual-time-budget=20000', `--screenshot=${shot}`, url],
               {stdio: 'ignore', timeout: 120000});
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  // The same start in a tab of that size whose storage never answers either: the same layout.
  const context = await browser.createBrowserContext();
  const {page: same} = await open(context, url, async (p) => {
    await p.setViewport({width, height});
    await p.evaluateOnNewDocument(() => { IDBFactory.prototype.open = () => ({}); });
  });
  await sleep(500);
  const where = await same.$eval('#screen', (e) => e.getBoundingClientRect().toJSON());
  const off = await wrongPixels(same, readFileSync(shot).toString('base64'), where);
  if (off > 320) fail(`chromium --headless --screenshot differs from the start menu in ${off} pixels (page_headless.png)`);
  step(`chromium --headless --screenshot shows the start menu (${off} pixels off, ${seconds} s)`);
  await context.close();
}

// The site's folder holds the site alone: each file is one the service worker keeps, or a
// compressed copy of one, and each of those is there.
function siteAlone() {
  const files = (dir, prefix = '') => readdirSync(dir, {withFileTypes: true}).flatMap((e) =>
    e.isDirectory() ? files(join(dir, e.name), prefix + e.name + '/') : [prefix + e.name]);
  const worker = readFileSync(join(pageDir, 'sw.js'), 'utf8');
  const site = new Set(['sw.js', ...JSON.parse(/const FILES = (\[.*\]);/.exec(worker)[1]).filter((n) => n !== './')]);
  const found = files(pageDir);
  const stray = found.filter((name) => !site.has(name.replace(/\.(br|gz)$/, '')));
  const missing = [...site].filter((name) => !found.includes(name));
  if (stray.length || missing.length) fail(`the site's folder: ${stray.join(' ')} too many, ${missing.join(' ')} missing`);
  step(`the site's folder holds the site alone: ${found.length} files`);
}

async function main() {
  siteAlone();
  const {browser, url, close} = await start(pageDir);
  try {
    let {page, startMs} = await open(browser, url);
    step(`the start menu after ${startMs} ms`);
    await sleep(500);
    await f12Shows(page, 'menu.png');

    // The demo level: "TESTEN", walking and jumping with the keyboard.
    await testLevel(page, 'demo.lvl');
    const before = await frames(page);
    await hold(page, 'ArrowRight', 1500);
    await hold(page, 'ControlLeft', 300);
    await hold(page, 'ArrowRight', 1000);
    const played = (await frames(page)) - before;
    if (played < 40) fail(`only ${played} frames shown while the demo level was played`);
    step(`the demo level played: ${played} frames in about 3 s`);
    await hold(page, 'Escape', 200);
    await sleep(500);

    // The editor: the level built from the start menu, saved as stand.lvl.
    await playScript(page, join(referenceDir, 'stand.script'));
    await waitFor(page, () => luma.exitCode !== null, 'the end of the program', 30000);
    const saved = Buffer.from(await page.evaluate(() => Array.from(luma.file('stand.lvl'))));
    const [savedText, savedDate] = withoutDate(saved);
    const [nativeText] = withoutDate(readFileSync(join(referenceDir, 'stand.lvl')));
    if (savedText !== nativeText) {
      writeFileSync(join(outDir, 'page_stand.lvl'), saved);
      fail('stand.lvl differs from the native one (the page\'s is page_stand.lvl)');
    }
    const today = new Date();
    if (!savedDate.includes(`${today.getDate()}.${today.getMonth() + 1}.${today.getFullYear()}`))
      fail('stand.lvl is not dated today by the browser\'s clock: ' + savedDate);
    step('the editor saved stand.lvl as the native editor does, dated ' + savedDate);

    // Reloaded: the level is still there, and plays as natively.
    await page.close();
    ({page} = await open(browser, url));
    if (!(await page.evaluate(() => luma.files().includes('stand.lvl')))) fail('stand.lvl is gone after a reload');
    step('stand.lvl is there after a reload');
    await sleep(500);
    await testLevel(page, 'stand.lvl');
    await hold(page, 'ArrowLeft', 2000);
    await hold(page, 'ControlLeft', 300);
    await sleep(1000);
    await f12Shows(page, 'game.png');

    // Downloaded through the button.
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: outDir});
    await page.select('#files', 'stand.lvl');
    await page.click('#download');
    const downloaded = join(outDir, 'stand.lvl');
    for (let i = 0; i < 100 && !existsSync(downloaded); ++i) await sleep(100);
    if (!existsSync(downloaded) || !readFileSync(downloaded).equals(saved)) fail('the download is not stand.lvl');
    step('stand.lvl downloaded');
    await upload(page);
    await page.close();
    await padGame(browser, url, f12Shows, step);
    await padBeforeLoad(browser, url, step);
    await escapeLocked(browser, url);
    await pageControls(browser, url);
    await germanUndo(browser, url);
    await storageFaults(browser, url);
    await touchPlay(browser, url);
    await layoutFits(browser, url);
    await loadingShown(browser, url);
    await screenshotShows(browser, url);
    await keepFiles(browser, url, outDir, step);
    await offlineAndInstallable(browser);
  } finally {
    await close();
  }
}

main().catch((error) => {
  console.error('page_test: ' + error.message);
  process.exit(1);
});
