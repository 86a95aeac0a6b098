// Takes the README's picture of a --html page: the page opened in headless Chromium,
// offline, its first frame saved as a PNG.
// Usage: node render-page.js MODULES_DIR CHROMIUM PAGE.html OUT.png WIDTH HEIGHT
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const [modules, chromium, file, out, width, height] = process.argv.slice(2);
const puppeteer = require(path.join(modules, 'puppeteer-core'));

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zerb-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args,
    userDataDir: profile, defaultViewport: {width: Number(width), height: Number(height)}});
  try {
    const page = await browser.newPage();
    const url = 'file://' + path.resolve(file);
    await page.setRequestInterception(true);
    page.on('request', (r) => (r.url() === url ? r.continue() : r.abort()));
    await page.goto(url);
    await page.waitForFunction(() => document.documentElement.dataset.frames ||
      document.documentElement.dataset.failed);
    await page.screenshot({path: out});
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
