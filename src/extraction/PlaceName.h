#pragma once

#include "sheets/ReadSink.h"

#include <QString>

// The names of the places an address can be found in, as outputs write them:
// "cell", "link", "note", "shape", "header", "footer".
namespace tsl {

QString placeName(Place place);
// False when name is none of them.
bool placeFromName(const QString& name, Place& place);

}  // namespace tsl
