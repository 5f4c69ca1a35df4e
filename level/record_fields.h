// The fields of each level record, named as in the record and in the order
// of the level file. Walk_Fields(f, r) calls, per field,
//   f.Number(Name, Value)  a Word or an Integer, 2 bytes
//   f.Flag(Name, Value)    a bool, 1 byte
//   f.Text(Name, Value)    a std::string, 256 bytes (length byte, text)
//   f.Link(Name)           a pointer, 4 bytes without meaning in the file
// Given several records of one type (const or not), f gets the field of each
// side by side: f.Number(Name, r1.Field, r2.Field).
#pragma once
#include <concepts>
#include <type_traits>

#include "level/tak_typs.h"

template <class R, class T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

template <class F, RecordOf<TLevel>... R> void Walk_Fields(F& f, R&... r) {
    f.Text("Name", r.Name...);
    f.Text("Ersteller", r.Ersteller...);
    f.Text("Datum", r.Datum...);
    f.Text("Kommentar", r.Kommentar...);
    f.Number("dX", r.dX...);
    f.Number("dY", r.dY...);
}

template <class F, RecordOf<TPGrafik>... R> void Walk_Fields(F& f, R&... r) {
    f.Link("Grafik");
    f.Text("Name", r.Name...);
    f.Link("Next");
}

template <class F, RecordOf<TEbene>... R> void Walk_Fields(F& f, R&... r) {
    f.Link("Pattern");
    f.Text("PatternName", r.PatternName...);
    f.Text("EbenenName", r.EbenenName...);
    f.Link("Daten");
    f.Number("Flags", r.Flags...);
    f.Number("Prioritaet", r.Prioritaet...);
    f.Number("GranX", r.GranX...);
    f.Number("GranY", r.GranY...);
    f.Link("Next");
}

template <class F, RecordOf<TSign>... R> void Walk_Fields(F& f, R&... r) {
    f.Number("pX", r.pX...);
    f.Number("pY", r.pY...);
    f.Number("Art", r.Art...);
    f.Number("Flags", r.Flags...);
    f.Link("Next");
    f.Link("EditPic");
    f.Text("EditName", r.EditName...);
}

// The single byte AnAus leaves the later words at odd offsets.
template <class F, RecordOf<TPlat>... R> void Walk_Fields(F& f, R&... r) {
    f.Number("SchalterX", r.SchalterX...);
    f.Number("SchalterY", r.SchalterY...);
    f.Number("maxX", r.maxX...);
    f.Number("maxY", r.maxY...);
    f.Number("minX", r.minX...);
    f.Number("minY", r.minY...);
    f.Number("pX", r.pX...);
    f.Number("pY", r.pY...);
    f.Number("Art", r.Art...);
    f.Number("Flags", r.Flags...);
    f.Flag("AnAus", r.AnAus...);
    f.Number("Counter", r.Counter...);
    f.Link("Next");
    f.Link("SchalterPic");
    f.Link("EditPic");
    f.Text("SchalterName", r.SchalterName...);
    f.Text("EditName", r.EditName...);
}

template <class F, RecordOf<THeld>... R> void Walk_Fields(F& f, R&... r) {
    f.Number("Leben", r.Leben...);
    f.Number("Energie", r.Energie...);
    f.Number("Punkte1", r.Punkte1...);
    f.Number("Punkte2", r.Punkte2...);
    f.Number("Punkte3", r.Punkte3...);
    f.Number("R", r.R...);
    f.Number("vX", r.vX...);
    f.Number("vY", r.vY...);
    f.Number("pX", r.pX...);
    f.Number("pY", r.pY...);
    f.Number("Waffe", r.Waffe...);
    f.Number("Flags", r.Flags...);
    f.Number("Counter", r.Counter...);
    f.Link("EditPic");
    f.Text("EditName", r.EditName...);
}

template <class F, RecordOf<TWesen>... R> void Walk_Fields(F& f, R&... r) {
    f.Number("Leben", r.Leben...);
    f.Number("R", r.R...);
    f.Number("vX", r.vX...);
    f.Number("vY", r.vY...);
    f.Number("pX", r.pX...);
    f.Number("pY", r.pY...);
    f.Number("Art", r.Art...);
    f.Number("Flags", r.Flags...);
    f.Number("Counter", r.Counter...);
    f.Link("Next");
    f.Link("EditPic");
    f.Text("EditName", r.EditName...);
}
