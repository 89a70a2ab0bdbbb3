// What script execution and the collector ask of the rendering layer
// (stand-in until rendering is built in this folder).
#pragma once

class ZKObjectBase;

// Run before an error box or a modal dialog is shown; nothing to do here.
inline void GR_D3D_Prepare_For_Dialog() {}

// The object the camera manager passes as self and other to camera scripts;
// null when it has not been made. The collector keeps it alive.
extern ZKObjectBase* CameraScriptObject;
