// Opens pages that zerb --html wrote in headless Chromium, offline, and prints one
// JSON line of what each showed: the first frame's object box, what a drag and the
// wheel changed, the console's errors and warnings, the requests, the legend.
// Usage: node html_pages.js MODULES_DIR CHROMIUM PAGE.html...
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const [modules, chromium, ...pages] = process.argv.slice(2);
const puppeteer = require(path.join(modules, 'puppeteer-core'));

// Software GL: ANGLE on SwiftShader, which Chromium no longer falls back to unasked.
const kArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', '--window-size=800,600'];
const kBackground = [31, 41, 56];
const kFrameWait = 60000;

// The RGB rows of a PNG screenshot (8-bit RGB or RGBA, not interlaced).
function decodePng(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) {
        throw new Error('a PNG of a kind this test does not read');
      }
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; ++x) {
      line.copy(pixels, (y * width + x) * 3, x * channels, x * channels + 3);
    }
    previous = line;
  }
  return {width, height, pixels};
}

// The box of the pixels that differ from the background in a screenshot of the
// canvas alone (the panel over it hidden), and the canvas's size.
async function objectBox(page) {
  await page.evaluate(() => { document.getElementById('panel').style.visibility = 'hidden'; });
  const canvas = await page.$('#view');
  const shot = decodePng(Buffer.from(await canvas.screenshot({type: 'png'})));
  await page.evaluate(() => { document.getElementById('panel').style.visibility = ''; });
  const {width: w, height: h, pixels} = shot;
  let left = w;
  let right = -1;
  let top = h;
  let bottom = -1;
  let sum = 0;
  for (let y = 0; y < h; ++y) {
    for (let x = 0; x < w; ++x) {
      const i = (y * w + x) * 3;
      sum = (sum * 31 + pixels[i] + pixels[i + 1] * 7 + pixels[i + 2] * 13) % 1000000007;
      if (Math.abs(pixels[i] - kBackground[0]) + Math.abs(pixels[i + 1] - kBackground[1]) +
          Math.abs(pixels[i + 2] - kBackground[2]) <= 6) continue;
      left = Math.min(left, x);
      right = Math.max(right, x);
      top = Math.min(top, y);
      bottom = Math.max(bottom, y);
    }
  }
  return {width: w, height: h, left, right, top, bottom, sum};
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
    n = await frames(page);
    await page.mouse.click(cx, cy, {count: 2});
    await nextFrame(page, n);
    // Two fingers moving apart, as a touch screen sends them.
    n = await frames(page);
    const touch = await page.createCDPSession();
    const fingers = (type, apart) => touch.send('Input.dispatchTouchEvent', {type,
      touchPoints: apart ? [{x: cx - apart, y: cy, id: 0}, {x: cx + apart, y: cy, id: 1}] : []});
    await fingers('touchStart', 40);
    for (const apart of [60, 80, 100, 120]) await fingers('touchMove', apart);
    await fingers('touchEnd', 0);
    await nextFrame(page, n);
    result.pinched = await objectBox(page);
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
      const row = c.getImageData(0, 0, bar.width, 1).data;  // one read: no warning
      barEnds = [[...row.slice(0, 3)], [...row.slice(row.length - 4, row.length - 1)]];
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
