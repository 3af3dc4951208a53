#pragma once
// How a driver binds the functions of its vendor library. The driver declares the entries it
// uses by name; they are looked up when the library is loaded (and again after an unload and a
// new load), an entry the library lacks stays null and is never called, and a driver counts
// its library as missing when an entry it calls is absent. Every call goes through Call, which
// makes it as the card it is made for may (hardware/framework/CardCalls.h): in place, beside the
// card's stop with a bound, or not at all once the card's steps are to end.
#include <array>
#include <cstdint>
#include <cstddef>
#include <initializer_list>

#include "core/sheet/ActiveContent.h"
#include "hardware/framework/CardCalls.h"
#include "platform/VendorLibraries.h"

// An integer a library answers through a pointer. The vendors' libraries for this system differ
// in whether such an integer has 32 or 64 bits; the storage takes either, and the value is its
// low 32 bits (the machine is little-endian). Arguments go to the libraries widened to `long`
// for the same reason, and results are taken as 32-bit `int`.
class LibraryInt {
public:
    void* Address() { return &storage_; }
    int32_t Value() const { return int32_t(uint32_t(uint64_t(storage_))); }

private:
    int64_t storage_ = 0;
};

template <size_t N>
class VendorBinding {
public:
    VendorBinding(VendorLibrary& library, const std::array<const char*, N>& names)
        : library_(library), names_(names) {}

    VendorLibrary& Library() const { return library_; }
    // Loads the library unless it is loaded (the loaded flag); false when it cannot be loaded.
    bool Load() { return library_.Load(); }
    bool Loaded() const { return library_.Loaded(); }

    // Entry `i`, null while the library is not loaded or when it lacks the entry.
    void* Entry(size_t i) const {
        if (i >= N || !library_.Loaded()) return nullptr;
        if (generation_ != library_.Generation()) {
            for (size_t k = 0; k < N; ++k) entries_[k] = library_.Symbol(names_[k]);
            generation_ = library_.Generation();
        }
        return entries_[i];
    }
    template <class Fn>
    Fn Get(size_t i) const {
        return reinterpret_cast<Fn>(Entry(i));
    }
    // Entry `i` called as a function of `args` answering R; `absent` when the entry is null or
    // the call is not made (CardCalls::Make).
    template <class R, class... Args>
    R Call(size_t i, R absent, Args... args) const {
        using Fn = R (*)(Args...);
        const Fn fn = Get<Fn>(i);
        if (!fn) return absent;
        return CardCalls::Make(library_.Name(), names_[i], absent, [&] { return fn(args...); });
    }
    // Loaded with every entry of `needed` (indices).
    template <class Range>
    bool Has(const Range& needed) const {
        if (!library_.Loaded()) return false;
        for (auto i : needed)
            if (!Entry(size_t(i))) return false;
        return true;
    }
    bool Has(std::initializer_list<size_t> needed) const { return Has<std::initializer_list<size_t>>(needed); }
    // The driver-missing state of a driver that calls `needed`, answered without loading the
    // library: loaded but lacking one of them, or not loaded and not to be found.
    template <class Range>
    bool Missing(const Range& needed) const {
        return library_.Loaded() ? !Has(needed) : !library_.Findable();
    }

    // A start will load the library (unless it is loaded already): the file the loader will
    // open, for the user's confirmation before a project first runs, marked with the loader's
    // reason when a load of that file failed before; the bare file name marked as not
    // installed when none is there. Nothing when no file can be loaded from where it is looked
    // for. `reported` false: the device says nothing when the library is missing.
    void DescribeLoad(ActiveContent& out, bool reported = true) const {
        if (library_.Location().isEmpty()) return;
        const QString found = library_.Loaded() ? library_.Location() : library_.FoundFile();
        if (found.isEmpty())
            out.LoadsLibrary(QString::fromLatin1(library_.File().LinuxFile), false, QString(), reported);
        else if (library_.UnloadableFile() == found)
            out.LoadsLibrary(found, true, library_.LoadFailure(), reported);
        else
            out.LoadsLibrary(found, true, QString(), reported);
    }

private:
    VendorLibrary& library_;
    std::array<const char*, N> names_;
    mutable std::array<void*, N> entries_{};
    mutable uint32_t generation_ = 0;
};
