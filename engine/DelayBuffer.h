#pragma once

#include <cstddef>
#include <vector>

/**
    One channel's delay line for the flanger engine.

    `writeIndex` runs downwards: after each write it moves to the next lower slot, wrapping from 0
    to N - 1. Before the current sample is written, slot (writeIndex + k) mod N holds the value
    written k samples earlier. Sized and cleared by FlangerEngine::prepare on the preparing thread;
    read and written by FlangerEngine::processChannel on the audio thread.
*/
struct DelayBuffer
{
    std::vector<float> samples;
    std::size_t writeIndex = 0;
};
