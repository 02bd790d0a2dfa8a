#pragma once

namespace host {

// How the engine draws pages: On composites them in layers through GL (a
// software GL where the machine has no usable GPU), Off paints them straight
// into the window's buffer, without layers.
enum class HardwareAcceleration { On, Off };

}  // namespace host
