// Driving the page in headless chromium through the DevTools protocol: the
// page served on a free port, real key events, waits on the page's state.
import {spawn} from 'node:child_process';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
export const fail = (text) => {
  throw new Error(text);
};

// Script key names to KeyboardEvent.code.
const CODES = {
  Down: 'ArrowDown', Up: 'ArrowUp', Left: 'ArrowLeft', Right: 'ArrowRight', Return: 'Enter',
  Escape: 'Escape', Space: 'Space', Tab: 'Tab', Backspace: 'Backspace', Delete: 'Delete',
  Insert: 'Insert', Home: 'Home', End: 'End', PageUp: 'PageUp', PageDown: 'PageDown',
  'Left Ctrl': 'ControlLeft', 'Left Shift': 'ShiftLeft', 'Left Alt': 'AltLeft',
};
export const code = (name) =>
  CODES[name] || (/^[A-Z]$/.test(name) ? 'Key' + name : /^F\d+$/.test(name) ? name : fail('no key ' + name));

// The page directory served as `make serve` serves it (serve.py beside this file:
// compressed copies with their Content-Encoding) on a free port.
export function serve(dir) {
  return new Promise((resolve, reject) => {
    const script = fileURLToPath(new URL('serve.py', import.meta.url));
    const server = spawn('python3', ['-u', script, dir, '0'], {stdio: ['ignore', 'pipe', 'ignore']});
    server.stdout.on('data', (data) => {
      const port = /:(\d+)\//.exec(String(data));
      if (port) resolve({server, url: `http://127.0.0.1:${port[1]}/`});
    });
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`serve.py ended with ${code}`)));
  });
}

// The page directory served, and headless chromium; close() ends both.
export async function start(pageDir) {
  const {server, url} = await serve(pageDir);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', ...(process.env.CHROMIUM_FLAGS || '').split(' ').filter(Boolean)],
  });
  const close = async () => {
    await browser.close();
    server.kill();
  };
  return {browser, url, close};
}

export async function waitFor(page, test, what, ms = 20000, ...args) {
  try {
    await page.waitForFunction(test, {timeout: ms, polling: 50}, ...args);
  } catch {
    fail('timed out waiting for ' + what);
  }
}

// A new tab on the page (of a browser or a browser context), prepared by
// prepare(page) before it loads, waited for until its first frame; and how long that took.
export async function open(browser, url, prepare = async () => {}) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => fail('page error: ' + error.message));
  await prepare(page);
  const started = Date.now();
  await page.goto(url);
  await waitFor(page, () => window.luma && window.luma.frames > 0, 'the first frame');
  return {page, startMs: Date.now() - started};
}

export async function hold(page, key, ms) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

export async function keys(page, names) {
  for (const name of names) {
    await page.keyboard.press(code(name));
    await sleep(60);
  }
}

export async function typeText(page, text) {
  await page.keyboard.type(text, {delay: 60});
}

export async function frames(page) {
  return page.evaluate(() => luma.frames);
}

// From the start menu into a game: "TESTEN" and the level's name.
export async function testLevel(page, name) {
  await keys(page, ['Down', 'Down', 'Down', 'Down', 'Return']);
  await sleep(300);
  await typeText(page, name);
  await keys(page, ['Return']);
  await sleep(1000);
}

// On a fresh start menu: "EDITOR", "LEVEL LADEN" NAME.
export async function loadInEditor(page, name) {
  await sleep(300);
  await keys(page, ['Down', 'Down', 'Down', 'Return']);
  await sleep(300);
  await keys(page, ['Down', 'Return']);
  await sleep(300);
  await typeText(page, name);
  await keys(page, ['Return']);
  await sleep(1000);
}

// On a fresh start menu: "EDITOR", "LEVEL LADEN" NAME, "LEVEL EDITIEREN".
export async function editLevel(page, name) {
  await loadInEditor(page, name);
  await keys(page, ['Down', 'Down', 'Down', 'Return']);
  await sleep(300);
}
