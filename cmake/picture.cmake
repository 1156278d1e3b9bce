# The period a voice plays and its harmonics, shared by the renderer's picture and the web page:
# the engine's units and the standard library only, so it also builds for WebAssembly.
add_library(vornelle_picture STATIC src/picture/played_period.cpp)
target_link_libraries(vornelle_picture PUBLIC vornelle_dsp)
