// The "resource" object of the script object runtime: one enumerable
// property per asset, named by the asset and holding its index.
#pragma once

// Made once the data file's chunks are all read, on the global object as
// "resource". Families in order: objects, sprites, sounds, audio assets,
// backgrounds, paths, fonts, timelines, scripts, rooms, shaders; a later
// asset of the same name replaces an earlier one's index.
void JS_CreateResourceObject();
