// The page in headless chromium, driven with real key events through the
// DevTools protocol: the start menu and a game compared with the native
// headless screenshots of the same moments (F12 in the page writes them with
// the same PNG writer), the canvas against the machine's screen, the demo level
// played, a level built in the editor found again after a reload, played and
// downloaded.
// Usage: node page_test.mjs PAGE_DIR REFERENCE_DIR OUT_DIR
// REFERENCE_DIR holds the native run's menu.png, game.png, stand.lvl and stand.script.
import {spawn} from 'node:child_process';
import {readFileSync, writeFileSync, existsSync} from 'node:fs';
import {join} from 'node:path';
import puppeteer from 'puppeteer-core';

const [pageDir, referenceDir, outDir] = process.argv.slice(2);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const step = (text) => console.log('page_test: ' + text);
const fail = (text) => {
  throw new Error(text);
};

// Script key names to KeyboardEvent.code.
const CODES = {
  Down: 'ArrowDown', Up: 'ArrowUp', Left: 'ArrowLeft', Right: 'ArrowRight', Return: 'Enter',
  Escape: 'Escape', Space: 'Space', Tab: 'Tab', Backspace: 'Backspace', Delete: 'Delete',
  Insert: 'Insert', Home: 'Home', End: 'End', PageUp: 'PageUp', PageDown: 'PageDown',
  'Left Ctrl': 'ControlLeft', 'Left Shift': 'ShiftLeft', 'Left Alt': 'AltLeft',
};
const code = (name) => CODES[name] || (/^[A-Z]$/.test(name) ? 'Key' + name : /^F\d+$/.test(name) ? name : fail('no key ' + name));

function serve(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1'], {cwd: dir});
    server.stdout.on('data', (data) => {
      const port = /port (\d+)/.exec(String(data));
      if (port) resolve({server, url: `http://127.0.0.1:${port[1]}/`});
    });
    server.on('error', reject);
  });
}

async function waitFor(page, test, what, ms = 20000, ...args) {
  try {
    await page.waitForFunction(test, {timeout: ms, polling: 50}, ...args);
  } catch {
    fail('timed out waiting for ' + what);
  }
}

async function open(browser, url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => fail('page error: ' + error.message));
  const started = Date.now();
  await page.goto(url);
  await waitFor(page, () => window.luma && window.luma.frames > 0, 'the first frame');
  return {page, startMs: Date.now() - started};
}

// F12 until the page's newest screenshot equals the native one (at most 30 tries).
async function f12Shows(page, name) {
  const expected = readFileSync(join(referenceDir, name));
  for (let attempt = 1; attempt <= 30; ++attempt) {
    const before = await page.evaluate(() => luma.files().filter((n) => n.startsWith('shot')).length);
    await page.keyboard.press('F12');
    await waitFor(page, (n) => luma.files().filter((f) => f.startsWith('shot')).length > n, 'F12', 5000, before);
    const shot = await page.evaluate(() => {
      const shots = luma.files().filter((n) => n.startsWith('shot'));
      return Array.from(luma.file(shots[shots.length - 1]));
    });
    if (Buffer.from(shot).equals(expected)) {
      await canvasShowsScreen(page);
      step(`F12 shows ${name} (try ${attempt})`);
      return;
    }
    await sleep(300);
  }
  fail('the page never showed ' + name);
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

async function hold(page, key, ms) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

async function keys(page, names) {
  for (const name of names) {
    await page.keyboard.press(code(name));
    await sleep(60);
  }
}

async function typeText(page, text) {
  await page.keyboard.type(text, {delay: 60});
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

async function frames(page) {
  return page.evaluate(() => luma.frames);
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

async function main() {
  const {server, url} = await serve(pageDir);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  try {
    let {page, startMs} = await open(browser, url);
    step(`the start menu after ${startMs} ms`);
    await sleep(500);
    await f12Shows(page, 'menu.png');

    // The demo level: "TESTEN", walking and jumping with the keyboard.
    await keys(page, ['Down', 'Down', 'Down', 'Down', 'Return']);
    await sleep(300);
    await typeText(page, 'demo.lvl');
    await keys(page, ['Return']);
    await sleep(1000);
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
    await keys(page, ['Down', 'Down', 'Down', 'Down', 'Return']);
    await sleep(300);
    await typeText(page, 'stand.lvl');
    await keys(page, ['Return']);
    await sleep(1000);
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
    await storageFaults(browser, url);
  } finally {
    await browser.close();
    server.kill();
  }
}

main().catch((error) => {
  console.error('page_test: ' + error.message);
  process.exit(1);
});
