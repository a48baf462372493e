// The web page in Debian's chromium against the command line: the canvas holds the pixels of
// --to-png, a conversion the bytes of the DOS program's own (--batch), a made picture the bytes
// of --make; the keys, a drop, a folder, and damaged or overlong work end in the error state.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { basename, join, relative } from 'node:path';
import {
  compareCanvas,
  converted,
  kWaitMs,
  launch,
  made,
  read,
  samples,
  scratch,
  startSite,
  toPng,
  waitForPicture,
} from './support.mjs';

let work, server, url, browser;

// Every test, and the fixtures made before them, within a bound of its own (beside each wait's).
const bounded = { timeout: 300000 };

// Made from the samples by --make: {file (under the fixtures), the options the page and --to-png
// are given (none: as recognised)}.
const table = [];

function fixture(path) {
  return relative(work.dir, path);
}

function makeFixtures() {
  const pngs = join(work.dir, 'png');
  for (const sample of readdirSync(samples)) {
    copyFileSync(join(samples, sample), join(work.dir, sample));
    toPng(join(samples, sample), {}, pngs);
  }
  table.push({ file: 'PLASMA.PCX' }, { file: 'SPIRAL.PCX' }, { file: 'RINGS.OGF' });
  table.push({ file: 'SPIRAL.PCX', options: { mode: '259' } });
  table.push({ file: 'PLASMA.PCX', options: { adapter: 'vga' } });
  table.push({ file: 'RINGS.OGF', options: { mode: '16' } });
  // type, mode, adapter of --make; the page shows each as recognised and on the adapter it was
  // made for (with the mode too where the file's size alone cannot tell it).
  const makes = [
    [0, '19', 'svga', 'PLASMA'],
    [0, '13', 'ega', 'PLASMA'],
    [0, '4', 'cga', 'PLASMA'],
    [0, 'HG', 'hercules', 'PLASMA'],
    [0, '18', 'vga', 'RINGS'],
    [1, '19', 'vga', 'PLASMA'],
    [1, '18', 'svga', 'RINGS'],
    [1, '6', 'cga', 'PLASMA'],
    [2, '6', 'cga', 'PLASMA'],
    [2, 'HG', 'hercules', 'RINGS'],
    [3, '4', 'cga', 'PLASMA'],
    [3, 'HG', 'hercules', 'PLASMA'],
    [3, '16', 'ega', 'RINGS'],
    [6, '5', 'cga', 'PLASMA'],
    [6, '19', 'vga', 'SPIRAL'],
    [6, '16', 'ega', 'RINGS'],
    [7, '4', 'cga', 'PLASMA'],
    [7, 'HG', 'hercules', 'RINGS'],
    [7, '13', 'svga', 'SPIRAL'],
  ];
  for (const [type, mode, adapter, source] of makes) {
    const out = join(work.dir, `t${type}-${mode}-${adapter}`);
    const { path, message } = made(join(pngs, `${source}.png`), { type, mode, adapter }, out);
    assert.ok(path, message);
    table.push({ file: fixture(path) });
    table.push({ file: fixture(path), options: adapter === 'svga' ? { mode } : { adapter, mode } });
  }
  for (const row of table) {
    const refs = join(work.dir, 'refs', String(table.indexOf(row)));
    row.reference = fixture(toPng(join(work.dir, row.file), row.options, refs));
  }
}

const fixtureUrl = (file) => `${url}/fixtures/${file.split('/').map(encodeURIComponent).join('/')}`;

async function newPage(query = '') {
  const page = await browser.newPage({ acceptDownloads: true, viewport: { width: 1200, height: 900 } });
  page.setDefaultTimeout(kWaitMs);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(`${url}/${query}`);
  return page;
}

// Sets the override selects as the user would; each change shows the picture again.
async function override(page, options = {}) {
  for (const name of ['type', 'adapter', 'mode']) {
    const value = options[name] === undefined ? '' : String(options[name]);
    if ((await page.inputValue(`#${name}`)) === value) continue;
    await page.evaluate(() => (document.body.dataset.state = 'loading'));
    await page.selectOption(`#${name}`, value);
    await waitForPicture(page);
  }
}

// The file a click downloads; a notice of failure instead fails at once with its text.
async function downloadOf(page, click) {
  const failed = page
    .waitForFunction(() => document.getElementById('notice').classList.contains('bad'), null, { timeout: kWaitMs })
    .then(async () => {
      throw new Error(`no download: ${await page.textContent('#notice')}`);
    });
  const [download] = await Promise.race([
    Promise.all([page.waitForEvent('download', { timeout: kWaitMs }), click()]),
    failed,
  ]);
  failed.catch(() => {});
  const path = join(work.dir, 'downloads', `${Date.now()}-${download.suggestedFilename()}`);
  mkdirSync(join(work.dir, 'downloads'), { recursive: true });
  await download.saveAs(path);
  return { name: download.suggestedFilename(), bytes: read(path) };
}

before(async () => {
  work = scratch('mavrok-web-');
  makeFixtures();
  ({ server, url } = await startSite(work.dir));
  browser = await launch();
}, bounded);

after(async () => {
  await browser?.close();
  server?.close();
  work?.remove();
});

describe('the canvas holds the pixels of mavrok --to-png', () => {
  test('every format, in several modes and on every adapter, as recognised and as overridden', bounded, async () => {
    const page = await newPage();
    const mismatches = [];
    let lastFile = null;
    for (const row of table) {
      if (row.file !== lastFile) {
        await page.goto(`${url}/?file=${encodeURIComponent(fixtureUrl(row.file))}`);
        const { state, status } = await waitForPicture(page);
        assert.equal(state, 'shown', `${row.file}: ${status}`);
        lastFile = row.file;
      }
      await override(page, row.options);
      const { state, status } = await waitForPicture(page);
      assert.equal(state, 'shown', `${row.file} ${JSON.stringify(row.options)}: ${status}`);
      for (const [name, value] of Object.entries(row.options || {})) {
        assert.match(status, new RegExp(`\\b${name} ${value}\\b`), `${row.file}: ${status}`);
      }
      const c = await compareCanvas(page, fixtureUrl(row.reference));
      if (c.differing !== 0) mismatches.push({ file: row.file, options: row.options, ...c });
    }
    assert.deepEqual(mismatches, []);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the status line names what recognition found: type, mode and adapter', bounded, async () => {
    const page = await newPage(`?file=${encodeURIComponent(fixtureUrl('PLASMA.PCX'))}`);
    const { state, status } = await waitForPicture(page);
    assert.equal(state, 'shown');
    assert.equal(status, 'PLASMA.PCX: type 3 (PCX), mode 19, adapter svga');
    const row = await page.$$eval('#list tbody td', (cells) => cells.map((c) => c.textContent));
    assert.deepEqual(row.slice(0, 4), ['PLASMA.PCX', 'PCX', '19', 'svga']);
    assert.match(row[4], /^PCX version 5, 320 x 200, 256 colours/);
    await page.close();
  });
});

describe('files in', () => {
  test('a dropped file is listed and shown', bounded, async () => {
    const page = await newPage();
    await page.waitForFunction(() => window.mavrok, null, { timeout: kWaitMs });
    await page.evaluate(async (href) => {
      const bytes = await (await fetch(href)).arrayBuffer();
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], 'RINGS.OGF'));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, fixtureUrl('RINGS.OGF'));
    const { state, status } = await waitForPicture(page);
    assert.equal(state, 'shown');
    assert.equal(status, 'RINGS.OGF: type 6 (OGF), mode 18, adapter svga');
    assert.equal((await compareCanvas(page, fixtureUrl('png/RINGS.png'))).differing, 0);
    await page.close();
  });

  test('a chosen folder is listed in full and the keys step through it', bounded, async () => {
    const folder = join(work.dir, 'folder');
    mkdirSync(folder, { recursive: true });
    for (const name of ['PLASMA.PCX', 'RINGS.OGF', 'SPIRAL.PCX']) copyFileSync(join(samples, name), join(folder, name));
    const page = await newPage();
    await page.setInputFiles('#open-folder', folder);
    await waitForPicture(page);
    await page.waitForFunction(() => document.querySelectorAll('#list tbody tr').length === 3, null, { timeout: kWaitMs });
    const names = await page.$$eval('#list tbody tr td:first-child', (cells) => cells.map((c) => c.textContent));
    assert.deepEqual([...names].sort(), ['PLASMA.PCX', 'RINGS.OGF', 'SPIRAL.PCX']);
    const showsAfter = async (key, index) => {
      await page.evaluate(() => (document.body.dataset.state = 'loading'));
      await page.keyboard.press(key);
      const { state, status } = await waitForPicture(page);
      assert.equal(state, 'shown', `${key}: ${status}`);
      assert.ok(status.startsWith(`${names[index]}:`), `${key} shows ${status}, not ${names[index]}`);
    };
    await showsAfter('ArrowRight', 1);
    await showsAfter('Space', 2);
    await showsAfter('Home', 0);
    await showsAfter('End', 2);
    await showsAfter('PageUp', 1);
    await showsAfter('ArrowLeft', 0);
    await showsAfter('PageDown', 1);
    await showsAfter('ArrowDown', 2);
    await showsAfter('ArrowUp', 1);

    assert.equal(await page.isVisible('#info'), false);
    await page.keyboard.press('i');
    assert.match(await page.textContent('#info'), /recognised: type \d, mode \d+, adapter svga/);
    await page.keyboard.press('I');
    assert.equal(await page.isVisible('#info'), false);

    const width = () => page.$eval('#canvas', (c) => c.getBoundingClientRect().width);
    const fitted = await width();
    await page.keyboard.press('z');
    assert.equal(await page.textContent('#scale'), 'Scale: whole multiples');
    const whole = await width();
    assert.ok(whole <= fitted && whole % 640 === 0, `${whole} is a whole multiple of 640 within ${fitted}`);
    await page.keyboard.press('Z');
    assert.equal(await width(), fitted);

    await page.keyboard.press('f');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'screen', null, { timeout: kWaitMs });
    await page.keyboard.press('F');
    await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: kWaitMs });
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('files out', () => {
  test('Save as PNG gives the canvas, the pixels of --to-png', bounded, async () => {
    const page = await newPage(`?file=${encodeURIComponent(fixtureUrl('SPIRAL.PCX'))}`);
    await waitForPicture(page);
    const { name, bytes } = await downloadOf(page, () => page.click('#save-png'));
    assert.equal(name, 'SPIRAL.png');
    const saved = join(work.dir, 'saved-SPIRAL.png');
    writeFileSync(saved, bytes);
    const other = await newPage(`?file=${encodeURIComponent(fixtureUrl('SPIRAL.PCX'))}`);
    await waitForPicture(other);
    assert.equal((await compareCanvas(other, fixtureUrl(relative(work.dir, saved)))).differing, 0);
    await other.close();
    await page.close();
  });

  test('a conversion gives the bytes of the DOS program\'s own (key C), or its refusal', bounded, async () => {
    const cases = [
      ['PLASMA.PCX', 6],
      ['RINGS.OGF', 3],
      ['RINGS.OGF', 0],
      ['SPIRAL.PCX', 3],
      [table.find((r) => r.file.startsWith('t3-4-cga')).file, 7, 'cga'],
      [table.find((r) => r.file.startsWith('t2-HG-hercules')).file, 1, 'hercules'],
      ['SPIRAL.PCX', 6],
    ];
    const page = await newPage();
    for (const [file, target, adapter] of cases) {
      await override(page, adapter ? { adapter } : {});
      await page.goto(`${url}/?file=${encodeURIComponent(fixtureUrl(file))}`);
      if (adapter) await override(page, { adapter });
      const { status } = await waitForPicture(page);
      const [, type, mode] = /type (\d) \(\w+\), mode (\w+)/.exec(status);
      const cli = converted(join(work.dir, file), type, mode, adapter || 'svga', target, join(work.dir, 'cv', `${file}-${target}`.replaceAll('/', '-')));
      await page.selectOption('#target', String(target));
      if (cli.path) {
        const { name, bytes } = await downloadOf(page, () => page.click('#convert'));
        assert.equal(name, basename(cli.path), `${file} into ${target}`);
        assert.ok(bytes.equals(read(cli.path)), `${file} into ${target}: the bytes of mavrok --batch`);
        assert.match(await page.textContent('#notice'), /converted into/);
      } else {
        await page.click('#convert');
        await page.waitForFunction(() => document.getElementById('notice').classList.contains('bad'), null, { timeout: kWaitMs });
        const said = /: (not converted into .*)$/m.exec(cli.message)[1];
        assert.ok((await page.textContent('#notice')).endsWith(said), `${await page.textContent('#notice')} ends with ${said}`);
      }
    }
    await page.close();
  });

  test('a dropped PNG or JPEG made into a DOS picture gives the bytes of --make', bounded, async () => {
    // A JPEG and a PNG with transparency, written by the browser from a palette PNG of --to-png.
    const page = await newPage();
    await page.waitForFunction(() => window.mavrok, null, { timeout: kWaitMs });
    const written = await page.evaluate(async (href) => {
      const bitmap = await createImageBitmap(await (await fetch(href)).blob());
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const c = canvas.getContext('2d');
      c.drawImage(bitmap, 0, 0);
      const jpeg = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.85 });
      const fade = c.createLinearGradient(0, 0, bitmap.width, 0);
      fade.addColorStop(0, 'rgb(0 0 0 / 0)');
      fade.addColorStop(1, 'rgb(0 0 0 / 1)');
      c.globalCompositeOperation = 'destination-in';
      c.fillStyle = fade;
      c.fillRect(0, 0, bitmap.width, bitmap.height);
      const png = await canvas.convertToBlob({ type: 'image/png' });
      const bytes = async (blob) => Array.from(new Uint8Array(await blob.arrayBuffer()));
      return { jpeg: await bytes(jpeg), png: await bytes(png) };
    }, fixtureUrl('png/SPIRAL.png'));
    writeFileSync(join(work.dir, 'photo.jpg'), Buffer.from(written.jpeg));
    writeFileSync(join(work.dir, 'fade.png'), Buffer.from(written.png));

    const cases = [
      ['png/SPIRAL.png', { type: 3, mode: '19', adapter: 'svga', fit: 'scale', dither: 'diffusion' }],
      ['png/SPIRAL.png', { type: 6, mode: '18', adapter: 'vga', fit: 'none', dither: 'none' }],
      ['photo.jpg', { type: 7, mode: '4', adapter: 'cga', fit: 'stretch', dither: 'diffusion' }],
      ['photo.jpg', { type: 0, mode: 'HG', adapter: 'hercules', fit: 'scale', dither: 'diffusion' }],
      ['fade.png', { type: 1, mode: '19', adapter: 'svga', fit: 'scale', dither: 'diffusion' }],
    ];
    for (const [file, options] of cases) {
      const cli = made(join(work.dir, file), options, join(work.dir, 'mk', basename(file), Object.values(options).join('-')));
      await page.evaluate(async ({ href, name }) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([await (await fetch(href)).arrayBuffer()], name));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, { href: fixtureUrl(file), name: basename(file) });
      await page.waitForFunction((name) => document.getElementById('status').textContent.startsWith(`${name}: a `), basename(file), { timeout: kWaitMs });
      assert.equal(await page.getAttribute('body', 'data-state'), 'modern');
      assert.equal(await page.isVisible('#maker'), true);
      await page.selectOption('#make-type', String(options.type));
      await page.selectOption('#make-adapter', options.adapter);
      await page.waitForFunction((m) => [...document.getElementById('make-mode').options].some((o) => o.value === m), options.mode, { timeout: kWaitMs });
      await page.selectOption('#make-mode', options.mode);
      await page.selectOption('#make-fit', options.fit);
      await page.selectOption('#make-dither', options.dither);
      await page.evaluate(() => (document.body.dataset.state = 'loading'));
      const { name, bytes } = await downloadOf(page, () => page.click('#make'));
      assert.equal(name, basename(cli.path));
      assert.ok(bytes.equals(read(cli.path)), `${file} ${JSON.stringify(options)}: the bytes of mavrok --make`);
      const { state, status } = await waitForPicture(page);
      assert.equal(state, 'shown', `the made picture is shown: ${status}`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('what cannot be shown', () => {
  test('a damaged file, and one that is no picture, end in the error state with the reason', bounded, async () => {
    const spiral = read(join(samples, 'SPIRAL.PCX'));
    writeFileSync(join(work.dir, 'HEAD.PCX'), spiral.subarray(0, 100));
    const bits = Buffer.from(spiral);
    bits[3] = 3; // no PCX has 3 bits a pixel
    writeFileSync(join(work.dir, 'BITS.PCX'), bits);
    writeFileSync(join(work.dir, 'EMPTY.PCX'), Buffer.alloc(0));
    const reasons = {
      'HEAD.PCX': /none of the picture formats/,
      'BITS.PCX': /PCX version 5, 640 x 480, 3 bits x 1 plane, but no PCX has 3 bits a pixel: damaged$/,
      'EMPTY.PCX': /none of the picture formats/,
    };
    for (const [file, reason] of Object.entries(reasons)) {
      const page = await newPage(`?file=${encodeURIComponent(fixtureUrl(file))}`);
      const { state, status } = await waitForPicture(page);
      assert.equal(state, 'error', `${file}: ${status}`);
      assert.match(status, new RegExp(`^${file}: ${reason.source}`));
      await page.close();
    }
    const page = await newPage(`?file=${encodeURIComponent(fixtureUrl('NOWHERE.PCX'))}`);
    const { state, status } = await waitForPicture(page);
    assert.equal(state, 'error');
    assert.match(status, /cannot be fetched \(404/);
    await page.close();
  });

  test('work over the time limit ends in the error state, and a new engine goes on', bounded, async () => {
    const page = await newPage(`?limit=1&file=${encodeURIComponent(fixtureUrl('SPIRAL.PCX'))}`);
    const { state, status } = await waitForPicture(page);
    assert.equal(state, 'error');
    assert.match(status, /the engine took longer than 0\.001 s on this file and was restarted/);
    await page.evaluate(() => (window.mavrok.engine.limitMs = 10000));
    await page.evaluate((href) => window.mavrok.openUrl(href), fixtureUrl('RINGS.OGF'));
    assert.equal((await waitForPicture(page)).state, 'shown');
    assert.ok((await page.evaluate(() => window.mavrok.engine.restarts)) >= 1);
    await page.close();
  });

  test('an engine that stops answers with an error and is replaced', bounded, async () => {
    const page = await newPage(`?file=${encodeURIComponent(fixtureUrl('PLASMA.PCX'))}`);
    await waitForPicture(page);
    const answer = await page.evaluate(() => window.mavrok.engine.call('no-such-work', {}).then(() => 'answered', (e) => e.message));
    assert.match(answer, /^the engine stopped: /);
    await page.keyboard.press('Home');
    await page.evaluate(() => (document.body.dataset.state = 'loading'));
    await page.evaluate(() => window.mavrok.show(0));
    assert.equal((await waitForPicture(page)).state, 'shown');
    await page.close();
  });
});
