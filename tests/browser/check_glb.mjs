// Checks WORK/model.glb: the Khronos glTF validator finds no error and no
// warning in it, and three.js in headless Chromium shows it where
// WORK/expected.json says, in the text's colour.
//
//   node check_glb.mjs WORK CHROMIUM
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

const [work, browser] = process.argv.slice(2);
const require = createRequire(path.join(work, 'package.json'));
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures.push(what);
};

// The validator's report.
const validator = require('gltf-validator');
const bytes = new Uint8Array(fs.readFileSync(path.join(work, 'model.glb')));
const validation = await validator.validateBytes(bytes);
for (const message of validation.issues.messages) {
  console.log(`  validator: ${message.code} ${message.message} ${message.pointer ?? ''}`);
}
check(validation.issues.numErrors === 0, `validator errors: ${validation.issues.numErrors}`);
check(validation.issues.numWarnings === 0, `validator warnings: ${validation.issues.numWarnings}`);

// The page, three.js and the model over loopback HTTP.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json',
                '.glb': 'model/gltf-binary' };
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  const file = name.startsWith('/three/') ? path.join(work, 'node_modules', name)
                                          : path.join(work, path.basename(name));
  fs.readFile(file, (error, data) => {
    if (error) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
    response.end(data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const width = 400, height = 200;
const url = `http://127.0.0.1:${server.address().port}/page.html?w=${width}&h=${height}`;

// Runs the browser once with `extra` flags; its standard output.
function runBrowser(extra) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'glyphray-chromium-'));
  const args = ['--headless', '--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader',
                '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
                `--window-size=${width},${height}`, '--force-device-scale-factor=1',
                '--hide-scrollbars', '--virtual-time-budget=15000', ...extra, url];
  return new Promise((resolve, reject) => {
    const child = spawn(browser, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 120000);
    child.on('error', reject);
    child.on('close', (code) => {
      clearTimeout(timer);
      fs.rmSync(profile, { recursive: true, force: true });
      if (code !== 0) reject(new Error(`${browser} exited with ${code}:\n${err.slice(-2000)}`));
      else resolve(out);
    });
  });
}

// An 8-bit RGB or RGBA PNG without interlacing, as Chromium writes it.
function decodePng(png) {
  const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
  const channels = { 2: 3, 6: 4 }[png[25]];
  if (png[24] !== 8 || !channels || png[28] !== 0) throw new Error('unexpected PNG kind');
  const parts = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT') parts.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(parts));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      if (filter === 2) p = b;
      if (filter === 3) p = (a + b) >> 1;
      if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = (raw[y * (stride + 1) + 1 + x] + p) & 255;
    }
  }
  return { width, height, at: (x, y) => pixels.subarray((y * width + x) * channels, (y * width + x) * channels + 3) };
}

try {
  const expected = JSON.parse(fs.readFileSync(path.join(work, 'expected.json'), 'utf8'));
  const dom = await runBrowser(['--dump-dom']);
  const title = /<title>(.*)<\/title>/s.exec(dom);
  const shown = title ? JSON.parse(title[1].replaceAll('&quot;', '"')) : { done: false, error: 'no title' };
  check(shown.done === true, `three.js loaded the model (${shown.error ?? 'no error'})`);
  if (shown.done) {
    const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) < 1e-6);
    check(near(shown.min, expected.min) && near(shown.max, expected.max),
          `three.js finds the model's box ${JSON.stringify([shown.min, shown.max])} where the lit pixels are ${JSON.stringify([expected.min, expected.max])}`);

    const screenshot = path.join(work, 'screenshot.png');
    fs.rmSync(screenshot, { force: true });
    await runBrowser([`--screenshot=${screenshot}`]);
    const picture = decodePng(fs.readFileSync(screenshot));
    check(picture.width === width && picture.height === height, `screenshot of ${picture.width} x ${picture.height}`);
    // Text-coloured (red) pixels: their box is the region the model's box
    // projects to, and they cover a good part of it.
    const [rx0, ry0, rx1, ry1] = shown.region;
    let x0 = width, y0 = height, x1 = -1, y1 = -1, inside = 0, outside = 0;
    for (let y = 0; y < picture.height; ++y) {
      for (let x = 0; x < picture.width; ++x) {
        const [r, g, b] = picture.at(x, y);
        if (!(r > 100 && r > 2 * g && r > 2 * b)) continue;
        x0 = Math.min(x0, x), y0 = Math.min(y0, y), x1 = Math.max(x1, x), y1 = Math.max(y1, y);
        if (x >= rx0 - 1 && x <= rx1 && y >= ry0 - 1 && y <= ry1) ++inside;
        else ++outside;
      }
    }
    const box = [x0, y0, x1 + 1, y1 + 1];
    check(box.every((v, i) => Math.abs(v - shown.region[i]) <= 2),
          `text-coloured pixels span ${JSON.stringify(box)}, the model's region ${JSON.stringify(shown.region.map(Math.round))}`);
    const area = (rx1 - rx0) * (ry1 - ry0);
    // As much of the region as the lit pixels cover of their box, give or
    // take the pixels along the glyphs' edges.
    const covered = inside / area;
    check(Math.abs(covered - expected.covered) < 0.05 && outside === 0,
          `text-coloured pixels: ${inside} inside the region (${(100 * covered).toFixed(1)} %, the lit pixels ${(100 * expected.covered).toFixed(1)} %), ${outside} outside`);
  }
} catch (error) {
  check(false, `the browser run: ${error.message}`);
} finally {
  server.close();
}
console.log(failures.length === 0 ? 'browser test passed' : `browser test FAILED: ${failures.length} checks`);
process.exit(failures.length === 0 ? 0 : 1);
