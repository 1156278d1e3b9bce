"""kx vornelle for Python: the 16-voice wavetable synthesiser through its C library.

    import vornelle
    with vornelle.Synth(48000, Waveform=9) as synth:
        synth.note_on(57, 100)
        audio = synth.render(48000)          # numpy.float32, 1.0 = full scale

    audio = vornelle.Song("song.mid").render(rate=48000)   # the renderer's samples, --gain 0
    audio, settings = vornelle.sounds({"Waveform": range(129)}, seconds=4.0)

The library is the installed libvornelle.so.1, or the one named by VORNELLE_LIBRARY. Every
render runs in the library with the GIL released. ``vornelle.dask`` spreads songs and grids
over a Dask cluster.
"""

from ._version import __version__
from .errors import ArgumentError, QueueFullError, SongError, VornelleError
from .info import Param, Preset, param_text, params, presets, version
from .song import Counts, Song
from .sounds import sounds
from .synth import Synth

__all__ = [
    "__version__",
    "ArgumentError",
    "Counts",
    "Param",
    "Preset",
    "QueueFullError",
    "Song",
    "SongError",
    "Synth",
    "VornelleError",
    "param_text",
    "params",
    "presets",
    "sounds",
    "version",
]
