// The program's own mapping text, read first at start-up so that the file
// and the environment variable win over it. Every line is for Mac OS X, the
// platform games see; the half-axis d-pad values ("+a1", "-a0") of some pads
// are not a form the database takes and are refused at every start-up.
#include "engine/shell/gamepad_mappings.h"

namespace {

constexpr char kBuiltinText[] =
    "# Windows - DINPUT\n"
    "# OS X\n"
    "03000000022000000090000001000000,8Bitdo NES30 Pro,a:b1,b:b0,back:b10,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b6,leftstick:b13,lefttrigger:b8,leftx:a0,"
    "lefty:a1,rightshoulder:b7,rightstick:b14,righttrigger:b9,rightx:a2,righty:a3,start:b11,"
    "x:b4,y:b3,platform:Mac OS X,\n"
    "03000000a00500003232000008010000,8Bitdo Zero GamePad,a:b0,b:b1,back:b10,dpdown:+a1,"
    "dpleft:-a0,dpright:+a0,dpup:-a1,leftshoulder:b6,rightshoulder:b7,start:b11,x:b3,y:b4,"
    "platform:Mac OS X,\n"
    "030000004c0500006802000000000000,PS3 Controller,a:b14,b:b13,back:b0,dpdown:b6,dpleft:b7,"
    "dpright:b5,dpup:b4,guide:b16,leftshoulder:b10,leftstick:b1,lefttrigger:b8,leftx:a0,"
    "lefty:a1,rightshoulder:b11,rightstick:b2,righttrigger:b9,rightx:a2,righty:a3,start:b3,"
    "x:b15,y:b12,platform:Mac OS X,\n"
    "030000004c050000c405000000000000,PS4 Controller,a:b1,b:b2,back:b8,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,leftstick:b10,lefttrigger:a3,"
    "leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:a4,rightx:a2,righty:a5,"
    "start:b9,x:b0,y:b3,platform:Mac OS X,\n"
    "030000005e0400008e02000000000000,Xbox 360 Controller,a:b0,b:b1,back:b9,dpdown:b12,"
    "dpleft:b13,dpright:b14,dpup:b11,guide:b10,leftshoulder:b4,leftstick:b6,lefttrigger:a2,"
    "leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b7,righttrigger:a5,rightx:a3,righty:a4,"
    "start:b8,x:b2,y:b3,platform:Mac OS X,\n"
    "030000007e0500000920000000000000,Nintendo Switch Pro Controller,a:b1,b:b0,back:b8,"
    "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b12,leftshoulder:b4,leftstick:b10,"
    "lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,"
    "rightx:a2,righty:a3,start:b9,x:b3,y:b2,platform:Mac OS X,\n"
    "030000005e040000e002000000000000,Xbox Wireless Controller,platform:Mac OS X,x:b2,a:b0,"
    "b:b1,y:b3,back:b6,guide:b10,start:b7,dpleft:h0.8,dpdown:h0.4,dpright:h0.2,dpup:h0.1,"
    "leftshoulder:b4,lefttrigger:a2,rightshoulder:b5,righttrigger:a5,leftstick:b8,"
    "rightstick:b9,leftx:a0,lefty:a1,rightx:a3,righty:a4,\n";

}  // namespace

const char* GamepadMappings_BuiltinText() {
    return kBuiltinText;
}
