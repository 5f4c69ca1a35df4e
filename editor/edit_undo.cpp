// The editor's history: the kinds of step, how each is undone and redone, and
// how the history stays inside its bound.
#include "editor/edit_undo.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "level/record_fields.h"

namespace Tak_Edit {
namespace {

constexpr Longint CellSize = 16;

// ---------------------------------------------------------------- records by kind

template <class T> struct Typ { using type = T; };

// Calls Do with the record type of kind Art; nothing for other kinds.
template <class F> void For_Art(Byte Art, F Do) {
    switch (Art) {
        case CHeld: Do(Typ<THeld>{}); break;
        case CPlat: Do(Typ<TPlat>{}); break;
        case CSign: Do(Typ<TSign>{}); break;
        case CFeind: Do(Typ<TWesen>{}); break;
        case CEbene: Do(Typ<TEbene>{}); break;
        case CGrafik: Do(Typ<TPGrafik>{}); break;
        default: break;
    }
}

// Every kind but the hero has a list.
template <class T> constexpr bool Listed = !std::is_same_v<T, THeld>;

std::pair<PPlat, PPlat> Anchors(Typ<TPlat>) { return {Plat_List_Anfang, Plat_List_Ende}; }
std::pair<PSign, PSign> Anchors(Typ<TSign>) { return {Sign_List_Anfang, Sign_List_Ende}; }
std::pair<PWesen, PWesen> Anchors(Typ<TWesen>) { return {Wesen_List_Anfang, Wesen_List_Ende}; }
std::pair<PEbene, PEbene> Anchors(Typ<TEbene>) { return {Ebenen_List_Anfang, Ebenen_List_Ende}; }
std::pair<PPGrafik, PPGrafik> Anchors(Typ<TPGrafik>) { return {Pattern_List_Anfang, Pattern_List_Ende}; }

// The Nr-th record of its list, or the hero; nil when there is none.
template <class T> T* At(Integer Nr) {
    if constexpr (Listed<T>) {
        const auto [Anfang, Ende] = Anchors(Typ<T>{});
        return Nth(Anfang, Ende, Nr);
    } else {
        return Held;
    }
}

template <class T> Integer Count() {
    const auto [Anfang, Ende] = Anchors(Typ<T>{});
    Integer n = 0;
    for (T* X = Anfang->Next; X != Ende; X = X->Next) ++n;
    return n;
}

template <class T> void Take(Integer Nr) {
    if constexpr (Listed<T>) {
        const auto [Anfang, Ende] = Anchors(Typ<T>{});
        List_Take(Anfang, Ende, Nr);
    } else {
        Held = nullptr;
    }
}

template <class T> void Put(Integer Nr, T* Was) {
    if constexpr (Listed<T>) {
        const auto [Anfang, Ende] = Anchors(Typ<T>{});
        List_Put(Anfang, Ende, Nr, Was);
    } else {
        Held = Was;
    }
}

// Hands Take the fields of two records side by side.
template <class F> struct Field_Pairs {
    F& Take;
    void Number(const char*, auto& A, auto& B) { Take(A, B); }
    void Flag(const char*, auto& A, auto& B) { Take(A, B); }
    void Text(const char*, auto& A, auto& B) { Take(A, B); }
    void Link(const char*) {}
};

// Calls Take(a, b) with each field a step restores, of A and of B: all but
// the links and what the record owns (pictures, cell map, tiles); a layer
// also its tile set. A picture follows its name (see Restore).
template <class RA, class RB, class F> void For_Restored(RA& A, RB& B, F Take) {
    Field_Pairs<F> pairs{Take};
    Walk_Fields(pairs, A, B);
    if constexpr (RecordOf<RA, TEbene>) Take(A.Pattern, B.Pattern);
}

template <class T> bool Same_Restored(const T& A, const T& B) {
    bool same = true;
    For_Restored(A, B, [&same](const auto& a, const auto& b) { same = same && a == b; });
    return same;
}

// A picture whose name changed is loaded anew from its file, as a loaded level's is.
void Follow_Name(TCel& Pic, const std::string& Name, const std::string& Old) {
    if (Name == Old) return;
    FreeCel(Pic);
    Pic = LoadEntityPic(Name);
}

template <class T> void Restore(T& Record, const T& From) {
    const T Old = Record;
    For_Restored(Record, From, [](auto& To, const auto& Value) { To = Value; });
    if constexpr (requires { Record.EditPic; }) Follow_Name(Record.EditPic, Record.EditName, Old.EditName);
    if constexpr (requires { Record.SchalterPic; })
        Follow_Name(Record.SchalterPic, Record.SchalterName, Old.SchalterName);
}

size_t Picture_Bytes(TCel Pic) { return Pic == nullptr ? 0 : size_t(Pic->dX) * Pic->dY; }

// What a record out of its list keeps on the heap.
template <class T> size_t Kept_Bytes(const T& Record) {
    size_t Bytes = RecordSize<T>;
    if constexpr (requires { Record.EditPic; }) Bytes += Picture_Bytes(Record.EditPic);
    if constexpr (requires { Record.SchalterPic; }) Bytes += Picture_Bytes(Record.SchalterPic);
    if constexpr (std::is_same_v<T, TEbene>) Bytes += size_t(CellMapBytes());
    if constexpr (std::is_same_v<T, TPGrafik>) Bytes += PatternBytes;
    return Bytes;
}

// ---------------------------------------------------------------- steps

struct CellChange {
    Word Index;  // row x dX + column
    Byte Before, After;
};

// Cells of the layer Wo.Select.
struct Cells {
    std::vector<CellChange> Changes;
};

// A record that joined its list (a new one) or left it (deleted). The step
// owns the record while it is out of its list.
template <class T> struct Moved {
    T* Record;
    bool Joined;
};

template <class T> struct Changed { T Before, After; };

using Was =
    std::variant<Cells, Moved<THeld>, Moved<TPlat>, Moved<TSign>, Moved<TWesen>, Moved<TEbene>, Moved<TPGrafik>,
                 Changed<THeld>, Changed<TPlat>, Changed<TSign>, Changed<TWesen>, Changed<TEbene>, Changed<TPGrafik>>;

struct Step {
    TStelle Wo;  // as recorded: Nr is the record's place in its list
    Was What;
    size_t Bytes = 0;
};

size_t Payload(const Cells& C) { return C.Changes.capacity() * sizeof(CellChange); }
template <class T> size_t Payload(const Moved<T>& M) { return Kept_Bytes(*M.Record); }
template <class T> size_t Payload(const Changed<T>&) { return 0; }

void Apply(Cells& C, const TStelle& Wo, bool Forward) {
    TEbene& E = *Nth_Ebene(Wo.Select);
    for (const CellChange& x : C.Changes)
        SetCellTile(E, x.Index % Level->dX, x.Index / Level->dX, Forward ? x.After : x.Before);
}

template <class T> void Apply(Moved<T>& M, const TStelle& Wo, bool Forward) {
    if (Forward == M.Joined)
        Put(Wo.Nr, M.Record);
    else
        Take<T>(Wo.Nr);
}

template <class T> void Apply(Changed<T>& C, const TStelle& Wo, bool Forward) {
    Restore(*At<T>(Wo.Nr), Forward ? C.After : C.Before);
}

// An entity's place after its step was applied: where it stands, and its
// number only while it has one.
template <class T> void Place(TStelle& Wo, const T& Record) {
    if constexpr (requires { Record.pX; }) {
        Wo.pX = Record.pX;
        Wo.pY = Record.pY;
        if (At<T>(Wo.Nr) == nullptr) Wo.Nr = 0;
    }
}

void Place(TStelle&, const Cells&) {}
template <class T> void Place(TStelle& Wo, const Moved<T>& M) { Place(Wo, *M.Record); }
template <class T> void Place(TStelle& Wo, const Changed<T>&) { Place(Wo, *At<T>(Wo.Nr)); }

// A record the step owns goes with it: a new one undone, a deleted one not.
template <class T> void Release(Moved<T>& M, bool Done) {
    if (M.Joined != Done) Release_Record(M.Record);
}
template <class W> void Release(W&, bool) {}

// ---------------------------------------------------------------- the history

// A change begun: where, and the record as it was (none: there was none).
struct Open {
    TStelle Wo;
    std::variant<std::monostate, THeld, TPlat, TSign, TWesen, TEbene, TPGrafik> Before;
};

struct History {
    std::deque<Step> Done;     // the oldest first
    std::vector<Step> Undone;  // the last undone last
    size_t Bytes = 0;
    std::optional<Open> Offen;
};
History H;

void Drop(Step& S, bool Done) {
    std::visit([Done](auto& What) { Release(What, Done); }, S.What);
    H.Bytes -= S.Bytes;
}

void Drop_Undone() {
    for (Step& S : H.Undone) Drop(S, false);
    H.Undone.clear();
}

// A new step: the undone ones go, and the oldest ones while the history is
// over its bound (the newest stays).
void Push(const TStelle& Wo, Was What) {
    Drop_Undone();
    Step S{Wo, std::move(What)};
    S.Bytes = sizeof(Step) + std::visit([](const auto& W) { return Payload(W); }, S.What);
    H.Bytes += S.Bytes;
    H.Done.push_back(std::move(S));
    Note_Change();
    while (H.Bytes > HistoryLimit && H.Done.size() > 1) {
        Drop(H.Done.front(), true);
        H.Done.pop_front();
    }
}

Integer Saturated(Longint Value) { return Integer(std::clamp<Longint>(Value, INT16_MIN, INT16_MAX)); }

// The place of a step about to be made: the cursor, and the record.
TStelle Here(Byte Art, Integer Nr) {
    TStelle Wo{Art, Nr, Select, XGlobal, YGlobal, XLokal, YLokal};
    const PEbene E = Nth_Ebene(Select);
    const Longint c = E ? Cursor_Column(*E) : Longint(XGlobal) + XLokal;
    const Longint r = E ? Cursor_Row(*E) : Longint(YGlobal) + YLokal;
    Wo.pX = Saturated(c * CellSize + CellSize / 2);
    Wo.pY = Saturated(r * CellSize + CellSize / 2);
    return Wo;
}

// Applies S forwards (redo) or backwards (undo) and tells where.
void Apply(Step& S, bool Forward, TStelle& Wo) {
    Wo = S.Wo;
    std::visit(
        [&](auto& What) {
            Apply(What, S.Wo, Forward);
            Place(Wo, What);
        },
        S.What);
    Level_Geaendert = true;
    Note_Change();
}

}  // namespace

bool Undo(TStelle& Wo) {
    if (H.Done.empty()) return false;
    H.Undone.push_back(std::move(H.Done.back()));
    H.Done.pop_back();
    Apply(H.Undone.back(), false, Wo);
    return true;
}

bool Redo(TStelle& Wo) {
    if (H.Undone.empty()) return false;
    H.Done.push_back(std::move(H.Undone.back()));
    H.Undone.pop_back();
    Apply(H.Done.back(), true, Wo);
    return true;
}

void Undo_Clear() {
    H.Offen.reset();
    Drop_Undone();
    for (Step& S : H.Done) Drop(S, true);
    H.Done.clear();
}

size_t History_Bytes() { return H.Bytes; }

void Record_Cells(Longint c0, Longint r0, Longint c1, Longint r1, const std::function<void()>& Change) {
    const PEbene E = Nth_Ebene(Select);
    if (E == nullptr) return Change();
    c0 = std::max<Longint>(c0, 0);
    r0 = std::max<Longint>(r0, 0);
    c1 = std::min<Longint>(c1, Level->dX - 1);
    r1 = std::min<Longint>(r1, Level->dY - 1);
    std::vector<Byte> Before;
    Before.reserve(size_t(std::max<Longint>(c1 - c0 + 1, 0) * std::max<Longint>(r1 - r0 + 1, 0)));
    for (Longint r = r0; r <= r1; ++r)
        for (Longint c = c0; c <= c1; ++c) Before.push_back(CellTile(*E, c, r));
    Change();
    Cells C;
    auto Old = Before.begin();
    for (Longint r = r0; r <= r1; ++r)
        for (Longint c = c0; c <= c1; ++c, ++Old)
            if (const Byte Now = CellTile(*E, c, r); Now != *Old)
                C.Changes.push_back({Word(r * Level->dX + c), *Old, Now});
    if (C.Changes.empty()) return;
    C.Changes.shrink_to_fit();
    Push(Here(0, 0), std::move(C));
}

void Change_Begin(Byte Art, Integer Nr) {
    if (H.Offen) return;
    H.Offen = Open{Here(Art, Nr), std::monostate{}};
    For_Art(Art, [Nr](auto Kind) {
        using T = typename decltype(Kind)::type;
        if (const T* Record = At<T>(Nr)) H.Offen->Before = *Record;
    });
}

void Change_End() {
    if (!H.Offen) return;
    const Open O = std::move(*H.Offen);
    H.Offen.reset();
    For_Art(O.Wo.Art, [&O](auto Kind) {
        using T = typename decltype(Kind)::type;
        T* Now = At<T>(O.Wo.Nr);
        const T* Before = std::get_if<T>(&O.Before);
        if (Now == nullptr) return;
        if (Before == nullptr)
            Push(O.Wo, Moved<T>{Now, true});
        else if (!Same_Restored(*Before, *Now))
            Push(O.Wo, Changed<T>{*Before, *Now});
    });
}

void Record_Appended(Byte Art) {
    For_Art(Art, [Art](auto Kind) {
        using T = typename decltype(Kind)::type;
        if constexpr (Listed<T>) {
            const Integer Nr = Count<T>();
            if (T* Record = At<T>(Nr)) Push(Here(Art, Nr), Moved<T>{Record, true});
        }
    });
}

void Delete_Entity(Byte Art, Integer Nr) {
    if (Art != CPlat && Art != CSign && Art != CFeind) return;
    For_Art(Art, [Art, Nr](auto Kind) {
        using T = typename decltype(Kind)::type;
        if constexpr (Listed<T>) {
            T* Record = At<T>(Nr);
            if (Record == nullptr) return;
            const TStelle Wo = Here(Art, Nr);
            Take<T>(Nr);
            Push(Wo, Moved<T>{Record, false});
        }
    });
}

}  // namespace Tak_Edit
