// Opens pages that zerb --html wrote in headless Chromium, offline, and prints one
// JSON line of what each showed: the first frame's object box, what a drag and the
// wheel changed, the console's errors and warnings, the requests, the legend.
// Usage: node html_pages.js MODULES_DIR CHROMIUM PAGE.html...
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const [modules, chromium, ...pages] = process.argv.slice(2);
const puppeteer = require(path.join(modules, 'puppeteer-core'));

// Software GL: ANGLE on SwiftShader, which Chromium no longer falls back to unasked.
const kArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', '--window-size=800,600'];
const kBackground = [31, 41, 56];
const kFrameWait = 60000;

// The box of the pixels that differ from the background, in canvas pixels from the
// top left, and the canvas's size.
function objectBox(page) {
  return page.evaluate((background) => {
    const canvas = document.getElementById('view');
    const gl = canvas.getContext('webgl2');
    const w = gl.drawingBufferWidth;
    const h = gl.drawingBufferHeight;
    const pixels = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    let left = w;
    let right = -1;
    let top = h;
    let bottom = -1;
    let sum = 0;
    for (let y = 0; y < h; ++y) {
      for (let x = 0; x < w; ++x) {
        const i = (y * w + x) * 4;
        sum = (sum * 31 + pixels[i] + pixels[i + 1] * 7 + pixels[i + 2] * 13) % 1000000007;
        if (Math.abs(pixels[i] - background[0]) + Math.abs(pixels[i + 1] - background[1]) +
            Math.abs(pixels[i + 2] - background[2]) <= 6) continue;
        const row = h - 1 - y;  // readPixels counts rows from the bottom
        left = Math.min(left, x);
        right = Math.max(right, x);
        top = Math.min(top, row);
        bottom = Math.max(bottom, row);
      }
    }
    return {width: w, height: h, left, right, top, bottom, sum};
  }, kBackground);
}

async function frames(page) {
  return Number(await page.evaluate(() => document.documentElement.dataset.frames || 0));
}

async function nextFrame(page, before) {
  await page.waitForFunction((n) => Number(document.documentElement.dataset.frames || 0) > n,
    {timeout: kFrameWait}, before);
}

async function visit(browser, file) {
  const page = await browser.newPage();
  const messages = [];
  const requests = [];
  const url = 'file://' + path.resolve(file);
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning') {
      messages.push(m.type() + ': ' + m.text());
    }
  });
  page.on('pageerror', (e) => messages.push('pageerror: ' + e.message));
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (r.url() === url) {
      r.continue();
    } else {
      requests.push(r.url());
      r.abort();
    }
  });
  const started = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => document.documentElement.dataset.frames ||
    document.documentElement.dataset.failed, {timeout: kFrameWait});
  const result = {file, seconds: (Date.now() - started) / 1000};
  result.failed = await page.evaluate(() => document.documentElement.dataset.failed || '');
  if (!result.failed) {
    result.first = await objectBox(page);
    const box = await page.evaluate(() => {
      const r = document.getElementById('view').getBoundingClientRect();
      return {x: r.x, y: r.y, width: r.width, height: r.height};
    });
    const cx = box.x + box.width / 2;
    const cy = box.y + box.height / 2;
    let n = await frames(page);
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx + 120, cy + 40, {steps: 6});
    await page.mouse.up();
    await nextFrame(page, n);
    result.dragged = await objectBox(page);
    n = await frames(page);
    await page.mouse.click(cx, cy, {count: 2});
    await nextFrame(page, n);
    result.framedAgain = await objectBox(page);
    n = await frames(page);
    await page.mouse.wheel({deltaY: -300});
    await nextFrame(page, n);
    result.zoomed = await objectBox(page);
  }
  result.title = await page.evaluate(() => document.title);
  result.legend = await page.evaluate(() => {
    const legend = document.getElementById('legend');
    if (!legend) return null;
    const bar = document.getElementById('bar');
    const swatches = [...legend.querySelectorAll('.swatch')].map(
      (s) => getComputedStyle(s).backgroundColor);
    let barEnds = null;
    if (bar) {
      const c = bar.getContext('2d');
      barEnds = [c.getImageData(0, 0, 1, 1).data.slice(0, 3),
        c.getImageData(bar.width - 1, 0, 1, 1).data.slice(0, 3)].map((d) => [...d]);
    }
    return {text: legend.textContent.replace(/\s+/g, ' ').trim(), swatches, barEnds};
  });
  result.messages = messages;
  result.requests = requests;
  await page.close();
  return result;
}

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zerb-chromium-'));
  const args = kArgs.slice();
  // Chromium does not start as root with its sandbox.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args,
    userDataDir: profile, defaultViewport: {width: 800, height: 600}});
  try {
    for (const file of pages) console.log(JSON.stringify(await visit(browser, file)));
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
