// Texts added to the system's own, kept together for a later catalogue.
#pragma once
#include <string>

namespace Tak_Texte {

// The editor saves a level opened from a file it cannot write into the data directory.
inline constexpr char NichtBeschreibbar[] = "NICHT BESCHREIBBAR: IM DATENVERZEICHNIS GESPEICHERT.";
inline std::string NichtBeschreibbarStory(const std::string& Datei, const std::string& Wo) {
    return "Level " + Datei + " ist nicht beschreibbar; gespeichert in " + Wo + ".";
}

}  // namespace Tak_Texte
