// The page's messages, each shown where the user acted: 'page' (the top), 'play' (the
// sound), 'sound' (presets, files and links of a sound) or 'song' (a MIDI file).

const kMessageBoxes = { page: 'message', play: 'play-message', sound: 'sound-message', song: 'song-message' };

export function showMessage(where, text) {
  const box = document.getElementById(kMessageBoxes[where]);
  box.textContent = text;
  box.hidden = false;
  box.scrollIntoView({ block: 'nearest' });
}

export function clearMessage(where) {
  document.getElementById(kMessageBoxes[where]).hidden = true;
}
