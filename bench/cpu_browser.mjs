// The page in headless chromium: the time from loading it to the start menu
// (LOADS first visits, each in a new browser context, and a warm visit after
// each), the bytes a first visit loads until then, and the CPU time of all the browser's processes while the demo
// level is played for SECONDS, cursor right held and a jump every second. The
// game sleeps between frames, so the browser must stay at or below 10 % of one
// core. The share of each kind of process is shown beside the total. With
// "touch" the page shows its touch controls, as on a phone, while it plays.
// Usage: node cpu_browser.mjs PAGE_DIR [SECONDS] [LOADS] [touch]
import {readFileSync, readdirSync} from 'node:fs';
import {frames, hold, open, sleep, start, testLevel} from './page_driver.mjs';

const [pageDir, seconds = '20', loads = '5', controls = ''] = process.argv.slice(2);
const LIMIT = 10;
const HZ = 100;  // USER_HZ of /proc/PID/stat

// Every process under ROOT (itself included): pid, its kind and its CPU ticks.
function processes(root) {
  const all = readdirSync('/proc').filter((n) => /^\d+$/.test(n)).map((pid) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const kind = /--type=([a-z-]+)/.exec(command);
      return {pid: Number(pid), parent: Number(fields[1]), kind: kind ? kind[1] : 'browser',
              ticks: Number(fields[11]) + Number(fields[12])};
    } catch {
      return null;  // ended meanwhile
    }
  }).filter(Boolean);
  const tree = new Set([root]);
  for (let grown = true; grown;) {
    grown = false;
    for (const p of all) if (!tree.has(p.pid) && tree.has(p.parent)) tree.add(p.pid), grown = true;
  }
  return all.filter((p) => tree.has(p.pid));
}

function ticksByKind(root) {
  const sums = {};
  for (const p of processes(root)) sums[p.kind] = (sums[p.kind] || 0) + p.ticks;
  return sums;
}

async function main() {
  const {browser, url, close} = await start(pageDir);
  try {
    // Each first visit in a new browser context (nothing cached), then a warm visit in it.
    const times = {first: [], warm: []};
    const firstBytes = [];
    for (let i = 0; i < Number(loads); ++i) {
      const context = await browser.createBrowserContext();
      for (const visit of ['first', 'warm']) {
        const {page, startMs} = await open(context, url);
        times[visit].push(startMs);
        if (visit === 'first') {
          firstBytes.push(await page.evaluate(() => [...performance.getEntriesByType('navigation'),
            ...performance.getEntriesByType('resource')].reduce((sum, entry) => sum + entry.transferSize, 0)));
        }
        // A page with a service worker starts warm from it, once it is active.
        await page.evaluate(() => Promise.race([navigator.serviceWorker.ready,
                                                new Promise((done) => setTimeout(done, 5000))]));
        await page.close();
      }
      await context.close();
    }
    console.log(`bytes a first visit loaded until the start menu: ${Math.round(firstBytes[0] / 1024)} KB`);
    for (const [visit, ms] of Object.entries(times)) {
      ms.sort((a, b) => a - b);
      console.log(`page load to the start menu, ${ms.length} ${visit} visits: ${ms.join(', ')} ms ` +
                  `(median ${ms[ms.length >> 1]} ms)`);
    }

    const {page} = await open(browser, url);
    if (controls === 'touch') await page.evaluate(() => dispatchEvent(new TouchEvent('touchstart')));
    await sleep(500);
    await testLevel(page, 'demo.lvl');
    const root = browser.process().pid;
    const before = ticksByKind(root), framesBefore = await frames(page);
    await page.keyboard.down('ArrowRight');
    const started = Date.now();
    while (Date.now() - started < Number(seconds) * 1000) {
      await hold(page, 'ControlLeft', 200);
      await sleep(800);
    }
    await page.keyboard.up('ArrowRight');
    const wall = (Date.now() - started) / 1000;
    const after = ticksByKind(root), shown = (await frames(page)) - framesBefore;
    const share = (ticks) => (ticks * 100 / (HZ * wall)).toFixed(1);
    let total = 0;
    const parts = Object.keys(after).map((kind) => {
      const used = after[kind] - (before[kind] || 0);
      total += used;
      return `${kind} ${share(used)} %`;
    });
    const touch = await page.evaluate(() => document.body.classList.contains('touch'));
    console.log(`the demo level played for ${wall.toFixed(1)} s${touch ? ' with the touch controls shown' : ''}, ` +
                `${shown} frames shown: ` +
                `the browser used ${share(total)} % of one core (limit ${LIMIT} %): ${parts.join(', ')}`);
    if (Number(share(total)) > LIMIT) process.exitCode = 1;
  } finally {
    await close();
  }
}

main().catch((error) => {
  console.error('cpu_browser: ' + error.message);
  process.exit(1);
});
