#pragma once
// Test pages laid out like the large-series images: the records that the
// channel, system settings and GPRS/SMS editors use, at the model's offsets
// and in an image of the model's size.

#include "support/HostedEngine.h"
#include "app/engine/SessionEngine.h"
#include "pages/CommForm.h"
#include "pages/PageHost.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace large_test {

// (type, count, size, offset)
inline TConfigLayout GsmLayout(int imageSize, int system, int systemSize, int channel, int sim)
{
    return {imageSize,
            {
                {63, 1, systemSize, system, -1},
                {64, 1, 6, channel, -1},
                {89, 2, 68, sim, -1},
                {90, 2, 22, sim + 136, -1},
                {91, 2, 13, sim + 180, -1},
                {92, 2, 13, sim + 206, -1},
                {97, 1, 1, sim + 232, -1},
                {98, 1, 2, sim + 233, -1},
                {101, 1, 2, sim + 235, -1},
            }};
}

inline TConfigLayout RadioLayout(int imageSize, int system, int systemSize, int channel)
{
    return {imageSize, {{63, 1, systemSize, system, -1}, {64, 1, 6, channel, -1}}};
}

// 16-input GSM, 16-input radio, 8-input GSM, 8-input radio.
inline const TConfigLayout kVyrGsm = GsmLayout(5322, 1378, 5, 1383, 5085);
inline const TConfigLayout kVyr = RadioLayout(5111, 1378, 5, 1383);
inline const TConfigLayout kJuxGsm = GsmLayout(4339, 1266, 6, 1272, 4102);
inline const TConfigLayout kJux = RadioLayout(5112, 1378, 6, 1384);

struct Fixture : ::testing::Test, THostedEngine
{

    std::unique_ptr<TCommForm> Page(const TConfigLayout& layout)
    {
        return std::make_unique<TCommForm>(&engine, &layout);
    }
};

// A pattern that marks every byte of an image.
inline void FillPattern(std::vector<quint8>& image)
{
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = quint8(i * 7 + 3);
}

// The indexes of the bytes in which two images differ.
inline std::vector<size_t> Differences(const std::vector<quint8>& a, const std::vector<quint8>& b)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            out.push_back(i);
    return out;
}

}  // namespace large_test
