/*
 * Maps each Place to the name that outputs write, and maps a name back to its Place, searching the
 * one table below, so both directions use the same names.
 */
#include "extraction/PlaceName.h"

#include <array>
#include <utility>

namespace tsl {

namespace {

constexpr std::array<std::pair<Place, const char*>, 6> kNames{{
    {Place::Cell, "cell"},
    {Place::Link, "link"},
    {Place::Note, "note"},
    {Place::Shape, "shape"},
    {Place::Header, "header"},
    {Place::Footer, "footer"},
}};

}  // namespace

QString placeName(Place place) {
    for (const auto& [p, name] : kNames) {
        if (p == place) {
            return QString::fromLatin1(name);
        }
    }
    // A Place missing from the table is written as "cell".
    return QStringLiteral("cell");
}

bool placeFromName(const QString& name, Place& place) {
    for (const auto& [p, text] : kNames) {
        if (name == QLatin1String(text)) {
            place = p;
            return true;
        }
    }
    // No name matched exactly, with letter case counting, so place keeps its old value.
    return false;
}

}  // namespace tsl
