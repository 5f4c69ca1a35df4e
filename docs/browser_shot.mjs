// Renders docs/browser.png: the page of `make web` in headless chromium at
// 700 x 560, the demo level played for a moment (right held, a jump), taken
// with the browser's own screenshot.
// Usage (from the page's node folder, after make webtest or bench/cpu_browser.sh
// installed its modules): node browser_shot.mjs PAGE_DIR OUT.png
import {hold, open, sleep, start, testLevel} from './page_driver.mjs';

const [pageDir, out] = process.argv.slice(2);
const {browser, url, close} = await start(pageDir);
try {
  const {page} = await open(browser, url, (p) => p.setViewport({width: 700, height: 560}));
  await testLevel(page, 'demo.lvl');
  await page.keyboard.down('ArrowRight');
  await sleep(1200);
  await hold(page, 'ControlLeft', 200);
  await sleep(150);
  await page.screenshot({path: out});
  await page.keyboard.up('ArrowRight');
} finally {
  await close();
}
