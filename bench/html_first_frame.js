// Opens each page in headless Chromium's software GL, offline, and prints the seconds
// from the page's navigation to its first frame drawn, one line per page.
// Usage: node html_first_frame.js MODULES_DIR CHROMIUM PAGE.html...
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const [modules, chromium, ...pages] = process.argv.slice(2);
const puppeteer = require(path.join(modules, 'puppeteer-core'));

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zerb-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args,
    userDataDir: profile, defaultViewport: {width: 1280, height: 800}, protocolTimeout: 300000});
  try {
    for (const file of pages) {
      const page = await browser.newPage();
      const url = 'file://' + path.resolve(file);
      await page.setRequestInterception(true);
      page.on('request', (r) => (r.url() === url ? r.continue() : r.abort()));
      const started = Date.now();
      await page.goto(url, {timeout: 300000});
      await page.waitForFunction(() => document.documentElement.dataset.frames ||
        document.documentElement.dataset.failed, {timeout: 300000, polling: 50});
      const seconds = (Date.now() - started) / 1000;
      const failed = await page.evaluate(() => document.documentElement.dataset.failed || '');
      if (failed) throw new Error(file + ': ' + failed);
      console.log(file, seconds.toFixed(2));
      await page.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
