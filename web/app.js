// The page: files in, the engine's pictures on the canvas, conversions and made pictures out.
// Everything runs here and in the engine's worker; no file leaves the computer.
import { Engine } from './engine-client.js';

const $ = (id) => document.getElementById(id);
const body = document.body;
const canvas = $('canvas');
const context = canvas.getContext('2d');
const params = new URLSearchParams(location.search);

const engine = new Engine({
  limitMs: Number(params.get('limit')) || 10000,
  onRestart: (why) => console.warn(`mavrok: ${why}`),
});

const entries = []; // {name, bytes, kind: 'dos' | 'modern' | 'other', recognition, row}
let current = -1;
let shown = null; // the engine's picture on the canvas
let showing = 0; // counts requests, so that only the last one asked for is drawn
let scaleMode = 'fit'; // or 'whole': the largest whole multiple of the monitor's size that fits
const timings = []; // {name, dropped, shown, engine}: for the benchmarks and the curious
const kLongWork = 6; // conversions and made pictures may take this many times the time limit

// ---- files in -------------------------------------------------------------------------------

// PNG, JPEG, GIF and BMP: pictures the browser decodes for the picture maker.
function modernKind(bytes) {
  const b = new Uint8Array(bytes, 0, Math.min(8, bytes.byteLength));
  const starts = (...sig) => sig.every((v, i) => b[i] === v);
  if (starts(0x89, 0x50, 0x4e, 0x47)) return 'PNG';
  if (starts(0xff, 0xd8, 0xff)) return 'JPEG';
  if (starts(0x47, 0x49, 0x46, 0x38)) return 'GIF';
  if (starts(0x42, 0x4d)) return 'BMP';
  return null;
}

function kindOf(bytes, recognition) {
  const modern = modernKind(bytes);
  if (modern && (!recognition.placed || recognition.confidence === 'low')) return 'modern';
  return recognition.placed ? 'dos' : 'other';
}

async function addFile(name, blob, dropped) {
  const bytes = await blob.arrayBuffer();
  const recognition = await engine.call('recognise', { bytes });
  const entry = { name, bytes, recognition, kind: kindOf(bytes, recognition), modern: modernKind(bytes), dropped };
  entry.row = listRow(entry);
  entries.push(entry);
  return entries.length - 1;
}

// The files one by one; the first that can be read is shown at once, before the others are.
// A file that cannot be read puts the page in the error state while nothing is shown yet.
async function addFiles(files, dropped = performance.now()) {
  let showed = false;
  for (const { name, blob } of files) {
    try {
      const at = await addFile(name, blob, dropped);
      if (!showed) {
        showed = true;
        await show(at);
      }
    } catch (error) {
      if (!showed) setState('error', `${name}: ${error.message}`);
      else notice(`${name}: ${error.message}`, true);
    }
  }
}

function listRow(entry) {
  const r = entry.recognition;
  const row = document.createElement('tr');
  const cells =
    entry.kind === 'modern'
      ? [entry.name, entry.modern, '', '', `${entry.modern} picture: make a DOS picture of it`]
      : [entry.name, r.placed ? formatTag(r.type) : '-', r.placed ? r.mode : '-', r.placed ? r.adapter : '-', r.description];
  for (const text of cells) {
    const cell = document.createElement('td');
    cell.textContent = text;
    row.append(cell);
  }
  row.lastChild.className = 'what';
  if (entry.kind === 'other') row.className = 'unplaced';
  row.addEventListener('click', () => show(entries.findIndex((e) => e.row === row)));
  document.querySelector('#list tbody').append(row);
  return row;
}

// Folders dropped: every file in them and their subfolders, in name order.
async function filesOfEntry(entry, path = '') {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    return [{ name: file.name, path: path + file.name, blob: file }];
  }
  const reader = entry.createReader();
  const children = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    children.push(...batch);
  }
  children.sort((a, b) => a.name.localeCompare(b.name));
  const files = [];
  for (const child of children) files.push(...(await filesOfEntry(child, `${path}${entry.name}/`)));
  return files;
}

async function droppedFiles(transfer) {
  const items = [...(transfer.items || [])].filter((i) => i.kind === 'file');
  const entriesOf = items.map((i) => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
  if (entriesOf.length && entriesOf.every(Boolean)) {
    const files = [];
    for (const e of entriesOf) files.push(...(await filesOfEntry(e)));
    return files;
  }
  return [...transfer.files].map((f) => ({ name: f.name, path: f.name, blob: f }));
}

// ---- the picture ----------------------------------------------------------------------------

const formatsByType = new Map();
const formatTag = (type) => (formatsByType.get(type) || {}).tag || String(type);

function renderOptions() {
  const type = $('type').value;
  return {
    type: type === '' ? null : Number(type),
    mode: $('mode').value || null,
    adapter: $('adapter').value || null,
    wholeScreen: $('whole-screen').checked,
  };
}

function setState(state, status) {
  body.dataset.state = state;
  $('status').textContent = status;
}

function select(index) {
  for (const [i, e] of entries.entries()) e.row.setAttribute('aria-selected', String(i === index));
  entries[index].row.scrollIntoView({ block: 'nearest' });
  current = index;
}

async function show(index) {
  if (index < 0 || index >= entries.length) return;
  select(index);
  const entry = entries[index];
  const asked = ++showing;
  $('maker').hidden = entry.kind !== 'modern';
  if (entry.kind === 'modern') return showModern(entry, asked);
  setState('loading', `${entry.name}: …`);
  let picture;
  try {
    picture = await engine.call('render', { bytes: entry.bytes, options: renderOptions() });
  } catch (error) {
    picture = { ok: false, message: error.message };
  }
  if (asked !== showing) return;
  if (!picture.ok) {
    shown = null;
    clearCanvas();
    enablePictureButtons(false);
    setState('error', `${entry.name}: ${picture.message}`);
    return;
  }
  draw(picture);
  shown = { ...picture, rgba: null, name: entry.name, recognition: entry.recognition };
  enablePictureButtons(true);
  const line = `${entry.name}: type ${picture.type} (${formatTag(picture.type)}), mode ${picture.mode}, adapter ${picture.adapter}`;
  setState('shown', picture.warning ? `${line}; ${picture.warning}` : line);
  timings.push({ name: entry.name, dropped: entry.dropped, shown: performance.now(), engine: picture.elapsed });
  entry.dropped = undefined;
  showInfo();
}

function clearCanvas() {
  canvas.width = 0;
  canvas.height = 0;
}

function draw(picture) {
  canvas.width = picture.width;
  canvas.height = picture.height;
  const pixels = new Uint8ClampedArray(picture.rgba.buffer, picture.rgba.byteOffset, picture.rgba.byteLength);
  context.putImageData(new ImageData(pixels, picture.width, picture.height), 0, 0);
  // The screen's pixels as the 4:3 monitor shows them: 320 x 200 as 320 x 240.
  canvas.dataset.aspect = String(
    (picture.width * picture.monitorWidth * picture.screenHeight) /
      (picture.height * picture.monitorHeight * picture.screenWidth),
  );
  canvas.dataset.monitorWidth = String((picture.width * picture.monitorWidth) / picture.screenWidth);
  layout();
}

// The canvas's size on the page: fitted into the screen area, or the largest whole multiple of
// the monitor's size that fits (at least once).
function layout() {
  if (!canvas.width) return;
  const area = $('screen');
  const aspect = Number(canvas.dataset.aspect);
  const availableWidth = area.clientWidth, availableHeight = area.clientHeight;
  let width = Math.min(availableWidth, availableHeight * aspect);
  if (scaleMode === 'whole') {
    const monitorWidth = Number(canvas.dataset.monitorWidth);
    width = monitorWidth * Math.max(1, Math.floor(width / monitorWidth + 1e-9));
  }
  canvas.style.width = `${width}px`;
  canvas.style.height = `${width / aspect}px`;
}

async function showModern(entry, asked) {
  shown = null;
  enablePictureButtons(false);
  try {
    const bitmap = await createImageBitmap(new Blob([entry.bytes]));
    if (asked !== showing) return;
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    context.clearRect(0, 0, bitmap.width, bitmap.height);
    context.drawImage(bitmap, 0, 0);
    canvas.dataset.aspect = String(bitmap.width / bitmap.height);
    canvas.dataset.monitorWidth = String(bitmap.width);
    layout();
    setState('modern', `${entry.name}: a ${entry.modern} picture, ${bitmap.width} x ${bitmap.height}: make a DOS picture of it below`);
  } catch {
    if (asked !== showing) return;
    clearCanvas();
    setState('error', `${entry.name}: the browser cannot decode this ${entry.modern} picture`);
  }
  $('info').hidden = true;
}

function enablePictureButtons(on) {
  $('save-png').disabled = !on;
  $('convert').disabled = !on;
}

function showInfo() {
  const info = $('info');
  if (!shown || info.dataset.on !== 'true') {
    info.hidden = true;
    return;
  }
  const r = shown.recognition;
  info.textContent = [
    shown.name,
    r.description,
    `recognised: ${r.placed ? `type ${r.type}, mode ${r.mode}, adapter ${r.adapter}` : 'none of the formats'}, confidence ${r.confidence}`,
    r.showingWhole.length ? `modes that show it whole: ${r.showingWhole.join(', ')}` : '',
    r.equallyFitting.length ? `fitting as well: ${r.equallyFitting.join(', ')}` : '',
    `shown: type ${shown.type}, mode ${shown.mode}, adapter ${shown.adapter}`,
    `picture ${shown.width} x ${shown.height} of a ${shown.screenWidth} x ${shown.screenHeight} screen, ` +
      `${shown.monitorWidth} x ${shown.monitorHeight} on the monitor, ${shown.colours ? `${shown.colours} colours` : 'RGB'}`,
    `the engine took ${shown.elapsed.toFixed(1)} ms`,
  ]
    .filter(Boolean)
    .join('\n');
  info.hidden = false;
}

function toggleInfo() {
  const info = $('info');
  info.dataset.on = String(info.dataset.on !== 'true');
  showInfo();
}

function toggleScale() {
  scaleMode = scaleMode === 'fit' ? 'whole' : 'fit';
  $('scale').textContent = scaleMode === 'fit' ? 'Scale: fit' : 'Scale: whole multiples';
  layout();
}

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else $('screen').requestFullscreen().catch(() => {});
}

// ---- files out ------------------------------------------------------------------------------

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function notice(text, bad = false) {
  $('notice').textContent = text;
  $('notice').classList.toggle('bad', bad);
}

const baseName = (name) => (name.includes('.') ? name.slice(0, name.lastIndexOf('.')) : name);

function savePng() {
  if (!shown) return;
  const name = `${baseName(shown.name)}.png`;
  canvas.toBlob((blob) => {
    download(blob, name);
    notice(`saved as ${name}`);
  }, 'image/png');
}

async function convert() {
  if (!shown) return;
  const entry = entries[current];
  const target = Number($('target').value);
  const options = { name: entry.name, type: shown.type, mode: shown.mode, adapter: shown.adapter, target };
  notice(`${entry.name}: converting into type ${target} …`);
  try {
    const made = await engine.call('convert', { bytes: entry.bytes, options }, [], kLongWork);
    if (!made.ok) return notice(`${entry.name}: ${made.message}`, true);
    download(new Blob([made.bytes]), made.name);
    notice(`${entry.name}: converted into ${made.name}${made.warning ? `; ${made.warning}` : ''}`);
  } catch (error) {
    notice(`${entry.name}: ${error.message}`, true);
  }
}

// The browser decodes the picture (Exif orientation applied, no colour profile, not
// premultiplied), the engine makes it.
async function decoded(bytes) {
  const bitmap = await createImageBitmap(new Blob([bytes]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  const scratch = document.createElement('canvas');
  scratch.width = bitmap.width;
  scratch.height = bitmap.height;
  const c = scratch.getContext('2d', { willReadFrequently: true });
  c.drawImage(bitmap, 0, 0);
  return c.getImageData(0, 0, bitmap.width, bitmap.height);
}

async function make(event) {
  event.preventDefault();
  const entry = entries[current];
  if (!entry || entry.kind !== 'modern') return;
  const options = {
    name: entry.name,
    type: Number($('make-type').value),
    mode: $('make-mode').value,
    adapter: $('make-adapter').value,
    fit: $('make-fit').value,
    dither: $('make-dither').value,
  };
  notice(`${entry.name}: making a type ${options.type} picture for mode ${options.mode} …`);
  try {
    const image = await decoded(entry.bytes);
    const rgba = new Uint8Array(image.data.buffer);
    const args = { rgba, width: image.width, height: image.height, options };
    const made = await engine.call('make', args, [rgba.buffer], kLongWork);
    if (!made.ok) return notice(`${entry.name}: ${made.message}`, true);
    download(new Blob([made.bytes]), made.name);
    notice(`${entry.name}: made ${made.name}${made.warning ? `; ${made.warning}` : ''}`);
    const at = await addFile(made.name, new Blob([made.bytes]));
    await show(at);
  } catch (error) {
    notice(`${entry.name}: ${error.message}`, true);
  }
}

// ---- controls -------------------------------------------------------------------------------

async function fillModes(select, adapter, keep, blank) {
  const modes = await engine.call('modes', { adapter: adapter || 'svga' });
  const previous = select.value;
  select.replaceChildren();
  if (blank) select.append(new Option(blank, ''));
  for (const m of modes) select.append(new Option(m.text, m.word));
  const wanted = [previous, keep].find((w) => w && modes.some((m) => m.word === w));
  select.value = wanted || (blank ? '' : modes[0].word);
}

function fillTypes(formats) {
  for (const f of formats) {
    formatsByType.set(f.type, f);
    const label = `${f.type}: ${f.tag} (${f.extension})`;
    $('type').append(new Option(label, f.type));
    $('target').append(new Option(label, f.type));
    $('make-type').append(new Option(label, f.type));
  }
  $('target').value = '6';
  $('make-type').value = '3';
}

const rerender = () => current >= 0 && show(current);

function onKey(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  const field = event.target.closest && event.target.closest('select, input, textarea');
  if (field && event.key !== 'Escape') return;
  // A focused button keeps its own keys.
  if (event.target.closest && event.target.closest('button') && (event.key === ' ' || event.key === 'Enter')) return;
  const step = (by) => entries.length && show(Math.min(entries.length - 1, Math.max(0, current + by)));
  const actions = {
    ArrowRight: () => step(1),
    ArrowDown: () => step(1),
    PageDown: () => step(1),
    ' ': () => step(event.shiftKey ? -1 : 1),
    ArrowLeft: () => step(-1),
    ArrowUp: () => step(-1),
    PageUp: () => step(-1),
    Home: () => entries.length && show(0),
    End: () => entries.length && show(entries.length - 1),
    i: toggleInfo,
    I: toggleInfo,
    z: toggleScale,
    Z: toggleScale,
    f: toggleFullscreen,
    F: toggleFullscreen,
  };
  const action = actions[event.key];
  if (!action) return;
  event.preventDefault();
  action();
}

async function openUrl(url) {
  setState('loading', `${url}: …`);
  try {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`cannot be fetched (${response.status} ${response.statusText})`);
    const name = decodeURIComponent(new URL(url, location.href).pathname.split('/').pop() || 'picture');
    await addFiles([{ name, path: name, blob: await response.blob() }]);
  } catch (error) {
    setState('error', `${url}: ${error.message}`);
  }
}

function wire() {
  document.addEventListener('keydown', onKey);
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  for (const input of [$('open-files'), $('open-folder')]) {
    input.addEventListener('change', () => {
      addFiles([...input.files].map((f) => ({ name: f.name, path: f.webkitRelativePath || f.name, blob: f })));
      input.value = '';
    });
  }
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => body.classList.remove('dragging'));
  document.addEventListener('drop', async (event) => {
    const dropped = performance.now();
    event.preventDefault();
    body.classList.remove('dragging');
    addFiles(await droppedFiles(event.dataTransfer), dropped);
  });
  $('type').addEventListener('change', rerender);
  $('mode').addEventListener('change', rerender);
  $('whole-screen').addEventListener('change', rerender);
  $('adapter').addEventListener('change', async () => {
    await fillModes($('mode'), $('adapter').value, '', 'as recognised');
    rerender();
  });
  $('make-adapter').addEventListener('change', () => fillModes($('make-mode'), $('make-adapter').value, '19'));
  $('scale').addEventListener('click', toggleScale);
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('save-png').addEventListener('click', savePng);
  $('convert').addEventListener('click', convert);
  $('maker').addEventListener('submit', make);
}

async function start() {
  wire();
  // The scripts and tests reach the page through this.
  window.mavrok = { engine, entries, timings, addFiles, show, openUrl };
  const file = params.get('file');
  const opening = file ? openUrl(file) : null;
  try {
    const info = await engine.ready;
    fillTypes(info.formats);
    $('version').textContent = `MAVROK ${info.version}`;
    await Promise.all([
      fillModes($('mode'), '', '', 'as recognised'),
      fillModes($('make-mode'), $('make-adapter').value, '19'),
    ]);
  } catch (error) {
    setState('error', `the engine cannot start: ${error.message}`);
  }
  await opening;
}

start();
