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
      instantiated: performance.now() - started,
    }),
  (error) => postMessage({ fault: `the engine cannot start: ${error}` }),
);

const bytes = (buffer) => new Uint8Array(buffer);

const operations = {
  recognise: (e, a) => e.recognise(bytes(a.bytes)),
  render: (e, a) => e.render(bytes(a.bytes), a.options),
  convert: (e, a) => e.convert(bytes(a.bytes), a.options),
  make: (e, a) => e.make(bytes(a.rgba), a.width, a.height, a.options),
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
