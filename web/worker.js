// The engine in its own thread: a damaged file can take only this worker down, never the page.
// Requests come one at a time as {id, op, args}; each answer is {id, result} or {id, fault}.
/* global createEngine */
'use strict';

importScripts('mavrok-engine.js');

const started = performance.now();
const engine = createEngine({ print() {}, printErr() {} });

engine.then(
  (e) =>
    postMessage({
      ready: true,
      version: e.version(),
      formats: e.formats(),
      instantiated: performance.now() - started, // the wasm fetched, compiled and started
      sinceStart: performance.now(), // and the engine's script loaded before
    }),
  (error) => postMessage({ fault: `the engine cannot start: ${error}` }),
);

// The bytes copied into the engine's memory for the call, and given back after it.
function withBytes(e, buffer, call) {
  const bytes = new Uint8Array(buffer);
  const address = e._malloc(Math.max(1, bytes.length));
  if (!address) throw new Error('out of memory');
  try {
    e.HEAPU8.set(bytes, address);
    return call(address, bytes.length);
  } finally {
    e._free(address);
  }
}

const operations = {
  recognise: (e, a) => withBytes(e, a.bytes, (at, size) => e.recognise(at, size)),
  render: (e, a) => withBytes(e, a.bytes, (at, size) => e.render(at, size, a.options)),
  convert: (e, a) => withBytes(e, a.bytes, (at, size) => e.convert(at, size, a.options)),
  make: (e, a) => withBytes(e, a.rgba, (at, size) => e.make(at, size, a.width, a.height, a.options)),
  modes: (e, a) => e.modes(a.adapter),
};

// The pixels and files go back without a copy.
function transferables(result) {
  return ['rgba', 'bytes'].filter((k) => result && result[k]).map((k) => result[k].buffer);
}

onmessage = async ({ data: { id, op, args } }) => {
  const e = await engine;
  const start = performance.now();
  let result;
  try {
    result = operations[op](e, args);
  } catch (error) {
    // An abort or a trap leaves the engine's memory in no state to go on with.
    postMessage({ id, fault: `the engine stopped: ${error && error.message ? error.message : error}`, fatal: true });
    return;
  }
  if (result && typeof result === 'object' && !Array.isArray(result)) result.elapsed = performance.now() - start;
  postMessage({ id, result }, transferables(result));
};
