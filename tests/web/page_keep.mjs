// The person's files in the page, each case in a browser context of its own (its own
// IndexedDB): a shipped file is replaced only when confirmed, and a broken one does
// not stop the page; reset, delete and several files at once; the editor's changed
// level asks before the page is left and comes back as the recovery copy; the
// keyboard stays with the game after the page's list; the console and screenshots.
import {existsSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {editLevel, fail, keys, loadInEditor, open, sleep, waitFor} from './page_driver.mjs';

const message = (page) => page.evaluate(() => document.getElementById('message').textContent);
// The person's files but the log book, which every start writes.
const ownFiles = (page) => page.evaluate(() => luma.ownFiles().filter((n) => n !== 'logbuch.dat'));
const says = (page, text, what) =>
  waitFor(page, (t) => document.getElementById('message').textContent.includes(t), what, 20000, text);

// The page's dialogs answered in turn (true accepts, false dismisses; none left: dismissed),
// and what they said.
function answering(page) {
  const seen = [], answers = [];
  page.on('dialog', async (dialog) => {
    seen.push({type: dialog.type(), text: dialog.message()});
    if (answers.length && answers.shift()) await dialog.accept();
    else await dialog.dismiss();
  });
  return {seen, answer: (...a) => answers.push(...a)};
}

async function openAnswering(context, url, prepare = async () => {}) {
  let dialogs;
  const {page, startMs} = await open(context, url, async (p) => {
    dialogs = answering(p);
    await prepare(p);
  });
  return {page, dialogs, startMs};
}

function fixture(outDir, name, bytes) {
  const path = join(outDir, name);
  writeFileSync(path, bytes);
  return path;
}

const upload = async (page, ...paths) => (await page.$('#upload')).uploadFile(...paths);

// Loads the page again; the program's first frame after any reload the page does itself.
async function reload(page, url) {
  await page.goto(url);
  await sleep(500);
  await waitFor(page, () => window.luma && luma.frames > 0, 'the first frame after the reload', 40000);
}

// A lib.pic of 3000 bytes that is no picture: refused at first, confirmed then. The next
// start fails with it, so the page starts again with the shipped one and says so; the
// copy stays until "Zurücksetzen", after which the page starts plainly.
async function brokenShipped(context, url, outDir, step) {
  const {page, dialogs} = await openAnswering(context, url);
  const lib = fixture(outDir, 'lib.pic', Buffer.alloc(3000, 0x41));
  await upload(page, lib);
  await says(page, 'lib.pic nicht geladen', 'the refused lib.pic');
  if (!dialogs.seen.some((d) => d.text.includes('mitgeliefert'))) fail('no question before lib.pic was replaced');
  if ((await ownFiles(page)).length) fail('the refused lib.pic was stored');
  dialogs.answer(true);
  await upload(page, lib);
  await says(page, 'lib.pic geladen.', 'the confirmed lib.pic');
  step('an upload of lib.pic asks first: refused, nothing stored; confirmed, it is the person\'s copy');

  await page.goto(url);
  await says(page, 'startete das Programm nicht', 'the start again without lib.pic');
  await waitFor(page, () => luma.frames > 0, 'the first frame on the shipped lib.pic');
  const note = await message(page);
  if (!note.includes('lib.pic') || !note.includes('startete das Programm nicht')) fail('no note on lib.pic: ' + note);
  if (await page.evaluate(() => luma.exitCode !== null)) fail('the program ended after the restart');
  step('with the broken lib.pic the page started again on the shipped one: "' + note + '"');

  await page.select('#files', 'lib.pic');
  const label = await page.$eval('#remove', (b) => b.textContent);
  if (label !== 'Zurücksetzen') fail('the button for the person\'s lib.pic says ' + label);
  dialogs.answer(true);
  await page.click('#remove');
  await says(page, 'lib.pic zurückgesetzt', 'the reset');
  await reload(page, url);
  if ((await ownFiles(page)).length || (await message(page)).includes('startete')) fail('lib.pic is back after a reset');
  step('"Zurücksetzen" dropped the copy; the next start is a plain one');

  const pane = await page.evaluate(() => {
    const console = document.getElementById('console');
    return {hidden: console.hidden, text: console.textContent};
  });
  if (!pane.hidden || !pane.text.includes('Datenverzeichnis') || /\x1B/.test(pane.text))
    fail('the console is not closed plain text: ' + JSON.stringify(pane));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior',
                     {behavior: 'allow', downloadPath: outDir, browserContextId: context.id});
  await page.keyboard.press('F12');
  await waitFor(page, () => /shot\d+\.png herunterladen/.test(document.getElementById('shot').textContent),
                'the screenshot offered');
  const shot = await page.$eval('#shot a', (a) => a.textContent.split(' ')[0]);
  await page.click('#shot a');
  const saved = join(outDir, shot);
  for (let i = 0; i < 100 && !existsSync(saved); ++i) await sleep(100);
  const bytes = Buffer.from(await page.evaluate((name) => Array.from(luma.file(name)), shot));
  if (!existsSync(saved) || !readFileSync(saved).equals(bytes)) fail('the offered screenshot did not download');
  step(`the console is closed and plain; F12's ${shot} is offered and downloads`);
  await page.close();
}

// Three files chosen while the program still loads: each reported, the two fitting ones
// stored. The same name again asks, and a no keeps the old; "Löschen" removes one, "Alles
// zurücksetzen" the rest, both for good.
async function uploadsAndRemoval(context, url, outDir, step) {
  const page = await context.newPage();
  page.on('pageerror', (error) => fail('page error: ' + error.message));
  const dialogs = answering(page);
  await page.goto(url, {waitUntil: 'domcontentloaded'});
  const early = await page.evaluate(() => !window.luma || luma.frames === 0);
  await upload(page, fixture(outDir, 'eins.lvl', 'eins'), fixture(outDir, 'zwei.lvl', 'zwei'),
               fixture(outDir, 'Drei Lang.LVL', 'drei'));
  await says(page, 'zwei.lvl geladen.', 'the uploads');
  const note = await message(page);
  if (!note.includes('eins.lvl geladen.') || !note.includes('Drei Lang.LVL nicht geladen'))
    fail('not every file reported: ' + note);
  step(`three files chosen ${early ? 'while the program loaded' : 'at once'}: "${note}"`);

  await upload(page, fixture(outDir, 'eins.lvl', 'neu'));
  await says(page, 'eins.lvl nicht geladen', 'the refused replacement');
  const kept = await page.evaluate(() => new TextDecoder().decode(luma.file('eins.lvl')));
  if (kept !== 'eins' || !dialogs.seen.some((d) => d.text.includes('gibt es schon')))
    fail('eins.lvl replaced without a question: ' + kept);

  await page.select('#files', 'eins.lvl');
  if ((await page.$eval('#remove', (b) => b.textContent)) !== 'Löschen') fail('no "Löschen" for eins.lvl');
  dialogs.answer(true);
  await page.click('#remove');
  await says(page, 'eins.lvl gelöscht', 'the delete');
  await reload(page, url);
  if ((await ownFiles(page)).join(' ') !== 'zwei.lvl') fail('after the delete: ' + (await ownFiles(page)).join(' '));
  dialogs.answer(true);
  await page.click('#reset-all');
  await says(page, 'Alles zurückgesetzt', 'the reset of all files');
  await reload(page, url);
  if ((await ownFiles(page)).length) fail('files left after "Alles zurücksetzen": ' + (await ownFiles(page)));
  step('the same name asks first; "Löschen" and "Alles zurücksetzen" hold after a reload');
  await page.close();
}

// After the file list, chosen from or closed again, the keys go to the game and leave the
// chosen file alone.
async function focusAfterList(context, url, outDir, step) {
  const {page} = await open(context, url);
  await sleep(500);
  await page.evaluate(() => {
    window.downs = [];
    const push = luma.events.push;
    luma.events.push = function (event) {
      if (event.kind === 1) downs.push(event.text);
      return push.apply(this, arguments);
    };
  });
  const state = () => page.evaluate(() => ({chosen: document.getElementById('files').value, keys: downs.splice(0)}));
  for (const [how, inList] of [['a file chosen', ['Down', 'Return']], ['the list closed', ['Escape']]]) {
    await page.click('#files');
    await keys(page, inList);
    const {chosen} = await state();
    await keys(page, ['Down', 'Down', 'Up']);
    const after = await state();
    if (after.chosen !== chosen || after.keys.join(' ') !== 'ArrowDown ArrowDown ArrowUp')
      fail(`keys after ${how} in the file list: ` + JSON.stringify(after));
  }
  step('after the file list (a file chosen, or closed) the keys reach the game, the chosen file stays');
  await page.close();
}

// The editor: no question on leaving a level just loaded; a painted tile asks, and a no
// keeps the page. Once the recovery copy is due it is in storage, and after a reload the
// editor offers it: taken, the level is changed again.
async function editorWork(context, url, outDir, step) {
  const {page, dialogs} = await openAnswering(context, url);
  await loadInEditor(page, 'bau.lvl');
  if (await page.evaluate(() => luma.unsaved)) fail('a level just loaded counts as changed');
  await reload(page, url);
  if (dialogs.seen.length) fail('leaving an unchanged level asked: ' + dialogs.seen[0].text);

  await editLevel(page, 'bau.lvl');
  await keys(page, ['Down', 'Down', 'Right', 'Return']);
  await waitFor(page, () => luma.unsaved, 'the level changed', 10000);
  await page.evaluate(() => { window.stayed = true; });
  page.evaluate(() => location.reload()).catch(() => {});
  await waitFor(page, () => true, 'the page');
  for (let i = 0; i < 50 && !dialogs.seen.length; ++i) await sleep(100);
  if (!dialogs.seen.some((d) => d.type === 'beforeunload')) fail('leaving a changed level did not ask');
  if (!(await page.evaluate(() => window.stayed))) fail('the page was left although the question said no');
  step('leaving the page asks while the level is changed, not before');

  await waitFor(page, () => luma.ownFiles().includes('tak-edit-1.wdh'), 'the recovery copy', 45000);
  dialogs.answer(true);
  await reload(page, url);
  await sleep(300);
  await keys(page, ['Down', 'Down', 'Down', 'Return']);
  await sleep(500);
  await keys(page, ['Return']);
  await sleep(300);
  await keys(page, ['Return']);
  await waitFor(page, () => luma.unsaved, 'the recovery copy taken', 10000);
  step('after a reload the editor offered the recovery copy, and took it as a changed level');
  await page.close();
}

// The names in the page's IndexedDB store, read past the program.
const storedNames = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const request = indexedDB.open('luma', 1);
  request.onsuccess = () => {
    const keys = request.result.transaction('files').objectStore('files').getAllKeys();
    keys.onsuccess = () => resolve(keys.result.sort());
    keys.onerror = () => reject(keys.error);
  };
  request.onerror = () => reject(request.error);
}));

// F12, and the name of the screenshot it wrote.
async function screenshot(page) {
  const before = await page.evaluate(() => luma.files().filter((n) => n.startsWith('shot')).length);
  await page.keyboard.press('F12');
  await waitFor(page, (n) => luma.files().filter((f) => f.startsWith('shot')).length > n, 'F12', 5000, before);
  return page.evaluate(() => luma.files().filter((n) => n.startsWith('shot')).pop());
}

// A visit whose storage answers only after 4 s: the program starts after about 2 s without
// the person's files and says so; its screenshots, one before the late answer and one after
// it, go nowhere, and leaving asks. The next visit has the files kept before, and no more.
async function storageSilent(context, url, outDir, step) {
  let {page} = await open(context, url);
  await upload(page, fixture(outDir, 'eins.lvl', 'eins'));
  await waitFor(page, () => luma.ownFiles().includes('eins.lvl'), 'eins.lvl loaded');
  const kept = await storedNames(page);
  await page.close();

  const late = await openAnswering(context, url, (p) => p.evaluateOnNewDocument(() => {
    const open = IDBFactory.prototype.open;
    IDBFactory.prototype.open = function (...args) {
      const request = {};
      setTimeout(() => {
        const real = open.apply(indexedDB, args);
        for (const type of ['upgradeneeded', 'success', 'error']) {
          real.addEventListener(type, () => {
            request.result = real.result;
            if (type === 'error') request.error = real.error;
            window.answered = true;
            if (request['on' + type]) request['on' + type]();
          });
        }
      }, 4000);
      return request;
    };
  }));
  page = late.page;
  const note = await message(page);
  if (!note.includes('antwortet nicht') || (await ownFiles(page)).length) fail('without storage: ' + note);
  step(`storage silent: the start menu after ${late.startMs} ms, "${note}"`);
  await screenshot(page);
  await waitFor(page, () => window.answered, 'the late answer', 10000);
  await screenshot(page);
  await page.evaluate(() => location.reload()).catch(() => {});
  for (let i = 0; i < 50 && !late.dialogs.seen.length; ++i) await sleep(100);
  if (!late.dialogs.seen.some((d) => d.type === 'beforeunload')) fail('leaving with screenshots kept nowhere did not ask');
  await page.close();

  ({page} = await open(context, url));
  const after = await storedNames(page);
  if (after.join() !== kept.join() || (await page.evaluate(() => new TextDecoder().decode(luma.file('eins.lvl')))) !== 'eins')
    fail(`the visit without storage changed it: ${kept.join(' ')} before, ${after.join(' ')} after`);
  step('the visit without storage wrote nothing into it, not even after its late answer, and leaving it asked');
  await page.close();
}

// Two tabs of the game: the second is told the game is open in the first and keeps a file
// loaded there out of the store, while the first goes on storing its own.
async function twoTabs(context, url, outDir, step) {
  const {page: first} = await open(context, url);
  const {page: second} = await open(context, url);
  const note = await message(second);
  if (!note.includes('anderen Tab')) fail('the second tab says "' + note + '"');
  await upload(second, fixture(outDir, 'zwei.lvl', 'zwei'));
  await waitFor(second, () => luma.ownFiles().includes('zwei.lvl'), 'zwei.lvl loaded in the second tab');
  const shot = await screenshot(first);
  for (let i = 0; i < 50 && !(await storedNames(first)).includes(shot); ++i) await sleep(100);
  const names = await storedNames(first);
  if (!names.includes(shot) || names.includes('zwei.lvl'))
    fail(`the store holds ${names.join(' ')} after zwei.lvl in the second tab and ${shot} in the first`);
  step(`the second tab was told "${note}"; its zwei.lvl stayed out of the store, the first tab's ${shot} went in`);
  await second.close();
  await first.close();
}

export async function keepFiles(browser, url, outDir, step) {
  for (const run of [storageSilent, twoTabs, brokenShipped, uploadsAndRemoval, focusAfterList, editorWork]) {
    const context = await browser.createBrowserContext();
    try {
      await run(context, url, outDir, step);
    } finally {
      await context.close();
    }
  }
}
