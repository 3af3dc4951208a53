/*
 * The samples are built before the header, since two of its fields hold their byte count.
 */
#pragma once
// A WAV file of a sine tone (16-bit mono PCM), for tests and example projects that need a
// medium to play.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cmath>
#include <cstdint>

inline QByteArray ToneWav(double seconds, double hertz, int rate = 8000) {
    const int samples = int(seconds * rate);
    QByteArray data;
    data.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        // The peak of 8000 stays well inside int16_t, so the cast cannot overflow. At 1000 Hz and
        // a rate of 8000, i = 2 gives sin(pi/2), so 8000, stored low byte first as 40 1F.
        const auto v = int16_t(std::lround(8000 * std::sin(2 * M_PI * hertz * i / rate)));
        data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    QByteArray wav;
    auto u32 = [&wav](uint32_t v) {
        for (int k = 0; k < 4; ++k) wav.append(char((v >> (8 * k)) & 0xFF));
    };
    auto u16 = [&wav](uint16_t v) { wav.append(char(v & 0xFF)).append(char(v >> 8)); };
    wav.append("RIFF");
    // Counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
    // chunk's head, then the samples.
    u32(uint32_t(36 + data.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(uint32_t(rate));
    u32(uint32_t(rate * 2));
    u16(2);
    u16(16);
    wav.append("data");
    u32(uint32_t(data.size()));
    return wav + data;
}

inline bool WriteToneWav(const QString& path, double seconds, double hertz) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(ToneWav(seconds, hertz)) > 0;
}
