// The functions the page gives the module: named here so the link knows they come from it.
// The module imports them from "env"; web/js/engine.js supplies them.
mergeInto(LibraryManager.library, {
  vornelle_song_frames: function () {},
});
