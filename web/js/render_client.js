// The page's side of the render worker: offline renders of notes and songs off the page's
// thread, one reply per request, with progress; the worker's refusals keep their kind.
const kErrorKinds = { RangeError, TypeError };
export class RenderWorker {
  constructor(module) {
    this.worker = new Worker(new URL('./render_worker.js', import.meta.url), { type: 'module' });
    this.next = 1;
    this.waiting = new Map();
    this.worker.onmessage = (event) => {
      const { id, error, name, progress } = event.data;
      const job = this.waiting.get(id);
      if (!job) return;
      if (progress !== undefined) {
        job.onProgress?.(progress);
        return;
      }
      this.waiting.delete(id);
      if (error !== undefined) job.reject(new (kErrorKinds[name] ?? Error)(error));
      else job.resolve(event.data);
    };
    // A worker that cannot start fails every render it was asked for.
    this.worker.onerror = (event) => {
      for (const job of this.waiting.values()) job.reject(new Error(`the render worker failed: ${event.message}`));
      this.waiting.clear();
    };
    this.loaded = this.ask({ kind: 'module', module });
  }

  // Resolves to the floats of the render; a song's also to what it counted (`counts`).
  render(message, onProgress, transfer) {
    return this.loaded.then(() => this.ask(message, onProgress, transfer));
  }

  ask(message, onProgress, transfer = []) {
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, onProgress });
      this.worker.postMessage({ ...message, id }, transfer);
    });
  }
}
