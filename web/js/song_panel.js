// The Song panel: a MIDI file opened, dropped anywhere on the page or the demo song, rendered
// offline on the worker at the rate the sound runs at with the controls' values as its start,
// played through the live sound and offered as a WAV download.
import { clearMessage, showMessage } from './messages.js';
import { paramOptionName } from './offline.js';
import { kInt16Scale, normalisingGainDb, pcm16, wavFile } from './wav.js';

const kAllChannels = '1-16'; // the drum channel (10) as well
const $ = (id) => document.getElementById(id);

// `page`: { audio, worker, params, values(), settings, remember(), start() }. Returns
// { renderSong(bytes, options, onProgress), stopSong() }.
export function setUpSongPanel({ audio, worker, params, values, settings, remember, start }) {
  const drums = $('drums');
  drums.checked = settings.drums;
  drums.addEventListener('change', () => {
    settings.drums = drums.checked;
    remember();
  });
  const songOptions = () => {
    const options = { rate: audio.rate() };
    if (drums.checked) options.channels = kAllChannels;
    params.forEach((p) => (options[paramOptionName(p)] = values()[p.index]));
    return options;
  };
  const renderSong = (bytes, options = {}, onProgress) => {
    const copy = new Uint8Array(bytes).slice();
    return worker.render({ kind: 'song', bytes: copy, options }, onProgress, [copy.buffer]);
  };
  const songText = (s) => {
    const seconds = `${(s.pcm.length / s.rate).toFixed(1)} s`;
    const { played, skipped, stolen, tracks } = s.counts;
    const more = [skipped > 0 ? `${skipped} outside the machine's range` : '', stolen > 0 ? `${stolen} cut short` : '']
      .filter(Boolean)
      .join(', ');
    const voices = `${played} notes on ${tracks} voice${tracks === 1 ? '' : 's'}${more ? ` (${more})` : ''}`;
    const counted = (n, one, many) => (n > 0 ? `${n} ${n === 1 ? one : many}` : '');
    const { notes, pitchBends, programChanges, aftertouch } = s.counts.leftOut;
    const leftOut = [
      s.drums ? '' : counted(notes, 'drum note on channel 10', 'drum notes on channel 10'),
      counted(pitchBends, 'pitch bend', 'pitch bends'),
      counted(programChanges, 'program change', 'program changes'),
      counted(aftertouch, 'aftertouch message', 'aftertouch messages'),
    ].filter(Boolean);
    const channels = s.drums ? '; every channel played' : '';
    const left = leftOut.length > 0 ? `; left out: ${leftOut.join(', ')}` : '';
    return `${s.name}: ${seconds}, ${voices}${channels}${left}; rendered at ${s.rate} Hz, peak at −1 dB`;
  };
  let song = null;
  let playing = null;
  async function openSong(name, bytes) {
    clearMessage('song');
    const status = $('song-status');
    const progress = $('progress');
    progress.hidden = false;
    progress.value = 0;
    status.textContent = `Rendering ${name}…`;
    const options = songOptions();
    try {
      const { samples, counts } = await renderSong(bytes, options, (done) => (progress.value = done));
      stopSong();
      // What the download holds is what the page plays.
      const pcm = pcm16(samples, normalisingGainDb(samples));
      song = { name, pcm, counts, rate: options.rate, drums: options.channels === kAllChannels };
      status.textContent = songText(song);
      const link = $('download');
      if (link.href) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(wavFile(pcm, options.rate));
      link.download = `${name.replace(/\.(mid|midi)$/i, '')}.wav`;
      link.hidden = false;
      $('song-play').disabled = false;
      return true;
    } catch (error) {
      // The song before it, if any, stays as it was.
      showMessage('song', `${name}: ${error.message}`);
      status.textContent = song ? songText(song) : '';
      return false;
    } finally {
      progress.hidden = true;
    }
  }
  function stopSong() {
    playing?.stop();
    playing = null;
    $('song-play').textContent = 'Play';
  }
  async function playSong() {
    stopSong();
    if (!song) return;
    await start();
    if (!audio.node) return;
    const context = audio.context;
    const buffer = context.createBuffer(1, song.pcm.length, song.rate);
    const floats = buffer.getChannelData(0);
    for (let i = 0; i < song.pcm.length; ++i) floats[i] = song.pcm[i] / kInt16Scale;
    playing = context.createBufferSource();
    playing.buffer = buffer;
    playing.connect(audio.node);
    const source = playing;
    source.onended = () => {
      if (playing === source) stopSong();
    };
    source.start();
    $('song-play').textContent = 'Stop';
  }
  $('song-play').addEventListener('click', () => (playing ? stopSong() : playSong()));
  const openFile = async (file) => openSong(file.name, new Uint8Array(await file.arrayBuffer()));
  $('song-file').addEventListener('change', () => {
    const file = $('song-file').files[0];
    if (file) openFile(file);
    $('song-file').value = '';
  });
  // A file dropped anywhere on the page opens; the dashed zone shows where it goes.
  const drop = $('drop');
  const dragging = (event) => [...(event.dataTransfer?.types ?? [])].includes('Files');
  document.addEventListener('dragover', (event) => {
    if (!dragging(event)) return;
    event.preventDefault();
    drop.classList.add('over');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) drop.classList.remove('over');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer?.files[0];
    if (file) openFile(file);
  });
  $('demo').addEventListener('click', async () => {
    start();
    try {
      const reply = await fetch(new URL('../demo.mid', import.meta.url));
      if (!reply.ok) throw new Error(`it could not be loaded (${reply.status})`);
      if (await openSong('demo.mid', new Uint8Array(await reply.arrayBuffer()))) await playSong();
    } catch (error) {
      showMessage('song', `demo.mid: ${error.message}`);
    }
  });
  return { renderSong, stopSong };
}
