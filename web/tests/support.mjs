// What the browser tests and the benchmarks share: the paths, the command line's own files to
// compare with, the site on a loopback server, and Debian's chromium driven by playwright-core.
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './server.mjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const mavrok = process.env.MAVROK_BINARY || join(root, 'build/mavrok');
export const site = process.env.MAVROK_WEB_SITE || join(root, 'build-web/site');
export const samples = join(root, 'samples');

// Every wait of the tests is bounded by this (a page that hangs fails, it does not stall CI).
export const kWaitMs = 20000;

export function run(args, cwd) {
  return execFileSync(mavrok, args, { cwd, timeout: 60000, stdio: ['ignore', 'pipe', 'pipe'] });
}

export function scratch(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// The command line's PNG copy of a file (--to-png, with the options given), as a path.
export function toPng(file, options, outDir) {
  mkdirSync(outDir, { recursive: true });
  const args = [`--to-png=${outDir}`];
  for (const [name, value] of Object.entries(options || {})) args.push(`--${name}=${value}`);
  run([...args, file]);
  return join(outDir, `${basename(file).replace(/\.[^.]*$/, '')}.png`);
}

// The DOS picture --make makes of an image, in a folder of its own: its path, or null with
// the command line's message when it made none.
export function made(image, { type, mode, adapter = 'svga', fit = 'scale', dither = 'diffusion' }, outDir) {
  mkdirSync(outDir, { recursive: true });
  const args = [`--make=${type}`, `--mode=${mode}`, `--adapter=${adapter}`, `--fit=${fit}`, `--dither=${dither}`];
  const result = spawnSync(mavrok, [...args, `--out=${outDir}`, image], { timeout: 60000, encoding: 'utf8' });
  const name = /: made (\S+) in /.exec(result.stderr);
  return { path: name ? join(outDir, name[1]) : null, message: result.stderr.trim() };
}

// The DOS program's own conversion (--batch, as the key C does) of a file copied into a folder
// of its own: the converted file's path, or null with the program's message.
export function converted(file, type, mode, adapter, target, outDir) {
  mkdirSync(outDir, { recursive: true });
  const copy = join(outDir, basename(file));
  copyFileSync(file, copy);
  const words = [basename(file), String(type), mode, '0', String(target)];
  const result = spawnSync(mavrok, ['--batch', '--display=none', `--adapter=${adapter}`, ...words], {
    cwd: outDir,
    timeout: 60000,
    encoding: 'utf8',
  });
  const name = /: converted into (\S+)/.exec(result.stderr);
  return { path: name ? join(outDir, name[1]) : null, message: result.stderr.trim() };
}

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  return null;
}

// chromium with a fresh profile and nothing of its own on the network; its sandbox on unless
// the tests run as root, where it cannot start with one.
export async function launch() {
  const executablePath = chromiumPath();
  if (!executablePath) throw new Error('no chromium on PATH (apt-get install chromium, or set CHROMIUM)');
  return chromium.launch({
    executablePath,
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    timeout: kWaitMs,
    args: [
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-quic',
    ],
  });
}

export async function startSite(fixtures) {
  if (!existsSync(join(site, 'index.html'))) throw new Error(`no site in ${site}: bash scripts/build-web.sh`);
  return serve({ '/': site, '/fixtures/': fixtures });
}

export async function waitForPicture(page) {
  await page.waitForSelector('body[data-state="shown"], body[data-state="error"]', { timeout: kWaitMs });
  return { state: await page.getAttribute('body', 'data-state'), status: await page.textContent('#status') };
}

// The canvas against a PNG file the page fetches and the browser decodes: sizes and the count
// of pixels that differ.
export function compareCanvas(page, pngUrl) {
  return page.evaluate(async (url) => {
    const blob = await (await fetch(url)).blob();
    const bitmap = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const reference = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    reference.drawImage(bitmap, 0, 0);
    const canvas = document.getElementById('canvas');
    const out = { width: canvas.width, height: canvas.height, refWidth: bitmap.width, refHeight: bitmap.height, differing: -1 };
    if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) return out;
    const a = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const b = reference.getImageData(0, 0, bitmap.width, bitmap.height).data;
    out.differing = 0;
    for (let i = 0; i < a.length; i += 4) {
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) out.differing += 1;
    }
    return out;
  }, pngUrl);
}

export const read = (path) => readFileSync(path);
