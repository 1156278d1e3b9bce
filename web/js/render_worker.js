// The page's render worker: offline renders (timed notes, whole songs) on their own thread, so
// the page stays responsive and can show a long song's progress.
import { loadEngineSync } from './engine.js';
import { renderNotes, renderSong } from './offline.js';

let engine = null;

function reply(id, samples) {
  self.postMessage({ id, samples }, [samples.buffer]);
}

self.onmessage = (event) => {
  const { id, kind } = event.data;
  try {
    if (kind === 'module') {
      engine = loadEngineSync(event.data.module);
      self.postMessage({ id });
    } else if (kind === 'notes') {
      reply(id, renderNotes(engine, event.data.events, event.data.options));
    } else if (kind === 'song') {
      const progress = (fraction) => self.postMessage({ id, progress: fraction });
      const { samples, ...counts } = renderSong(engine, event.data.bytes, event.data.options, progress);
      self.postMessage({ id, samples, counts }, [samples.buffer]);
    } else {
      throw new Error(`unknown render ${kind}`);
    }
  } catch (error) {
    // The kind of error crosses too, so a refused option stays a RangeError on the page.
    self.postMessage({ id, error: error.message, name: error.name });
  }
};
