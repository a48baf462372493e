// The web page's figures in Debian's chromium: from a drop to the first picture shown (on a page
// just opened, its engine still starting, and once loaded), the page opened with ?file= from
// navigation to picture, the engine's render() in the browser against the native library's
// (build/render_timer), and the size of the page.
//   node bench/web_bench.mjs [runs]     (after bash scripts/build-web.sh and a native build)
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, made, root, samples, scratch, site, startSite, toPng } from '../web/tests/support.mjs';

const runs = Number(process.argv[2]) || 15;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const quartiles = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return `${s[Math.floor(s.length / 4)].toFixed(1)}-${s[Math.floor((s.length * 3) / 4)].toFixed(1)}`;
};
const ms = (values) => `${median(values).toFixed(1)} (${quartiles(values)})`;

const work = scratch('mavrok-web-bench-');
for (const f of readdirSync(samples)) execFileSync('cp', [join(samples, f), work.dir]);
const pngs = join(work.dir, 'png');
toPng(join(samples, 'RINGS.OGF'), {}, pngs);
toPng(join(samples, 'SPIRAL.PCX'), {}, pngs);
const files = ['SPIRAL.PCX', 'RINGS.OGF', 'PLASMA.PCX'];
for (const [type, mode, adapter, source] of [
  [7, '16', 'ega', 'RINGS'],
  [2, 'HG', 'hercules', 'SPIRAL'],
  [0, '18', 'vga', 'RINGS'],
  [1, '19', 'vga', 'SPIRAL'],
]) {
  const { path } = made(join(pngs, `${source}.png`), { type, mode, adapter }, join(work.dir, `t${type}`));
  files.push(path.slice(work.dir.length + 1));
}

const { server, url } = await startSite(work.dir);
const browser = await launch();

async function dropInto(page, name) {
  await page.evaluate(async ({ href, name }) => {
    const bytes = await (await fetch(href)).arrayBuffer();
    window.benchDrop = () => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], name));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    };
  }, { href: `${url}/fixtures/${name}`, name });
  const before = await page.evaluate(() => (window.mavrok ? window.mavrok.timings.length : 0));
  await page.evaluate(() => window.benchDrop());
  await page.waitForFunction((n) => window.mavrok.timings.length > n, before, { timeout: 20000 });
  return page.evaluate(() => {
    const t = window.mavrok.timings.at(-1);
    return { drop: t.shown - t.dropped, engine: t.engine };
  });
}

const figures = { open: [], instantiated: [], coldDrop: [], warm: {} };
for (let i = 0; i < runs; i++) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${url}/?file=${encodeURIComponent(`${url}/fixtures/SPIRAL.PCX`)}`);
  await page.waitForSelector('body[data-state="shown"]', { timeout: 20000 });
  figures.open.push(await page.evaluate(() => window.mavrok.timings[0].shown));
  figures.instantiated.push(await page.evaluate(async () => (await window.mavrok.engine.ready).instantiated));
  await context.close();

  // A drop as soon as the page's script runs: the engine is still being fetched and compiled.
  const fresh = await browser.newContext();
  const cold = await fresh.newPage();
  await cold.goto(`${url}/`, { waitUntil: 'domcontentloaded' });
  const bytes = readFileSync(join(work.dir, 'SPIRAL.PCX')).toString('base64');
  const coldDrop = await cold.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], 'SPIRAL.PCX'));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    const start = performance.now();
    while (!window.mavrok.timings.length && performance.now() - start < 20000) await new Promise((r) => setTimeout(r, 1));
    const t = window.mavrok.timings[0];
    return t.shown - t.dropped;
  }, bytes);
  figures.coldDrop.push(coldDrop);
  await fresh.close();
}

const page = await browser.newPage();
await page.goto(`${url}/`);
await page.waitForFunction(() => window.mavrok, null, { timeout: 20000 });
await page.evaluate(() => window.mavrok.engine.ready);
for (const f of files) {
  figures.warm[f] = [];
  for (let i = 0; i < runs; i++) figures.warm[f].push((await dropInto(page, f)).drop);
}

// The engine's render() in the worker against the native library's, alternating.
const renderRuns = 100;
const inBrowser = {}, native = {};
for (let round = 0; round < 3; round++) {
  const out = execFileSync(join(root, 'build/render_timer'), [String(renderRuns), ...files.map((f) => join(work.dir, f))], {
    encoding: 'utf8',
  });
  for (const line of out.trim().split('\n')) {
    const [path, med] = line.split('\t');
    (native[path.slice(work.dir.length + 1)] ||= []).push(Number(med));
  }
  for (const f of files) {
    const times = await page.evaluate(
      async ({ href, n }) => {
        const bytes = await (await fetch(href)).arrayBuffer();
        const times = [];
        for (let i = 0; i < n; i++) times.push((await window.mavrok.engine.call('render', { bytes, options: { wholeScreen: false } })).renderMs);
        return times;
      },
      { href: `${url}/fixtures/${f}`, n: renderRuns },
    );
    (inBrowser[f] ||= []).push(median(times));
  }
}

await browser.close();
server.close();

const kb = (n) => (n / 1024).toFixed(0);
const siteFiles = readdirSync(site).map((f) => ({ f, bytes: readFileSync(join(site, f)) }));
const engine = siteFiles.filter(({ f }) => f.startsWith('mavrok-engine'));
const scripts = siteFiles.filter(({ f }) => f.endsWith('.js') || f.endsWith('.wasm'));
const sum = (list, gz) => list.reduce((n, { bytes }) => n + (gz ? gzipSync(bytes, { level: 9 }).length : bytes.length), 0);

console.log(`chromium, ${runs} runs a row; medians in ms (first to third quartile)\n`);
console.log('| from | to | ms |\n|---|---|---|');
console.log(`| page opened with ?file=SPIRAL.PCX (640 x 480, 256 colours), navigation start | picture shown | ${ms(figures.open)} |`);
console.log(`| a drop of SPIRAL.PCX as soon as the page's script runs (engine still starting) | picture shown | ${ms(figures.coldDrop)} |`);
console.log(`| the worker's start (wasm fetched, compiled, instantiated) | engine ready | ${ms(figures.instantiated)} |`);
for (const f of files) console.log(`| a drop of ${f} on the loaded page | picture shown | ${ms(figures.warm[f])} |`);
console.log('\n| file | render() in chromium, ms | native library, ms | ratio |\n|---|---|---|---|');
for (const f of files) {
  const b = median(inBrowser[f]), n = median(native[f]);
  console.log(`| ${f} | ${b.toFixed(2)} | ${n.toFixed(2)} | ${(b / n).toFixed(2)} |`);
}
console.log(`\nsize: wasm + its JS ${kb(sum(engine))} KB (${kb(sum(engine, true))} KB gzipped); ` +
  `with the page's scripts ${kb(sum(scripts))} KB (${kb(sum(scripts, true))} KB gzipped); ` +
  `the whole site ${kb(sum(siteFiles))} KB (${siteFiles.map(({ f, bytes }) => `${f} ${kb(bytes.length)}`).join(', ')})`);
work.remove();
