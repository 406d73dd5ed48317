#pragma once

// The debug and test instruments the main loop and the shutdown call: watch summary, test
// clicks, frame dumps and the headless status line. Every message goes to standard error.

#include <span>
#include <vector>

#include "cpu/cpu386.h"
#include "shell/run_settings.h"

struct FrameInput;
class VgaAdapter;

// The move, press and release of each test click due at this frame, into the frame's input.
void inject_test_clicks(FrameInput& input, std::span<const TestClick> clicks, int frame_index);

// Pixels whose red, green and blue are not all zero.
int count_non_black(std::span<const u32> framebuffer);

void print_headless_status(const Cpu386& cpu, const VgaAdapter& vga, std::span<const u32> framebuffer,
                           int frame_index);

// Writes dump_dir/fNNNNNN.bmp when dump_every divides the frame index; failures are not reported.
void dump_periodic_frame(const VgaAdapter& vga, const RunSettings& settings, int frame_index);

void print_watch_summary(const Cpu386& cpu);

void dump_final_frame(const VgaAdapter& vga, const std::string& path, int frames_run);
