// The page's side of the engine's worker: one request at a time, each with a time limit. A
// request that overruns it, or a worker that dies, is answered with an error, and a new worker
// takes the old one's place.

export class EngineError extends Error {
  constructor(message, kind) {
    super(message);
    this.kind = kind;
  }
}

const kStartLimitMs = 30000;

export class Engine {
  constructor({ url = 'worker.js', limitMs = 10000, onRestart = () => {} } = {}) {
    this.url = url;
    this.limitMs = limitMs;
    this.onRestart = onRestart;
    this.queue = [];
    this.current = null;
    this.nextId = 1;
    this.restarts = 0;
    this.start();
  }

  start() {
    this.worker = new Worker(this.url);
    this.ready = new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new EngineError('the engine did not start in time', 'timeout')), kStartLimitMs);
      this.settleStart = (info, fault) => {
        clearTimeout(timer);
        if (fault) reject(new EngineError(fault, 'start'));
        else resolve(info);
      };
    });
    this.ready.catch(() => {});
    this.worker.onmessage = ({ data }) => this.receive(data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail(`the engine stopped: ${event.message || 'an error in its worker'}`, 'crash');
    };
  }

  receive(data) {
    if (data.ready || (data.fault && data.id === undefined)) {
      this.settleStart(data.ready ? data : null, data.fault);
      return;
    }
    const request = this.current;
    if (!request || request.id !== data.id) return;
    if (data.fault) {
      this.fail(data.fault, 'crash');
      return;
    }
    this.finish(request);
    request.resolve(data.result);
  }

  // A new worker in place of one that overran or died; the requests it held are answered.
  fail(message, kind) {
    const request = this.current;
    this.worker.terminate();
    this.restarts += 1;
    this.current = null;
    this.settleStart(null, message);
    if (request) {
      clearTimeout(request.timer);
      request.reject(new EngineError(message, kind));
    }
    this.start();
    this.onRestart(message);
    this.pump();
  }

  finish(request) {
    clearTimeout(request.timer);
    this.current = null;
    this.pump();
  }

  // `times` the time limit: making a large photo into a picture may take a while.
  call(op, args, transfer = [], times = 1) {
    return new Promise((resolve, reject) => {
      this.queue.push({ op, args, transfer, times, resolve, reject });
      this.pump();
    });
  }

  async pump() {
    if (this.current || this.queue.length === 0) return;
    const request = this.queue.shift();
    this.current = request;
    try {
      await this.ready;
    } catch (error) {
      if (this.current === request) this.current = null;
      request.reject(error);
      this.pump();
      return;
    }
    if (this.current !== request) return;
    request.id = this.nextId++;
    const limitMs = this.limitMs * request.times;
    request.timer = setTimeout(() => {
      const seconds = (limitMs / 1000).toLocaleString('en', { maximumFractionDigits: 3 });
      this.fail(`the engine took longer than ${seconds} s on this file and was restarted`, 'timeout');
    }, limitMs);
    this.worker.postMessage({ id: request.id, op: request.op, args: request.args }, request.transfer);
  }
}
