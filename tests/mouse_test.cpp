/*
 * Exercises the emulated INT 33h mouse from both ends. Host input enters through mouse_event,
 * which updates the current state and queues events, while the guest side asks for that state or
 * sets ranges through call. deliver_mouse_callback then takes one queued event and runs the
 * guest's routine if its mask matches. The fixture plants a small machine code routine that stores
 * its registers in guest memory, and the tests read that record back. Install the routine before
 * delivering, because a delivery with an empty mask uses up the event without a call.
 */
#include <array>
#include <vector>

#include "machine_fixture.h"

namespace {

constexpr u16 callback_segment = 0x5000;
// The routine's 45 bytes start at offset 0, so this record, 0100h to 010Eh, does not overlap them.
constexpr u16 record = 0x0100;  // where the callback leaves what it was given

// Frame pixels as the host reports them; signed, so that a case can lie outside the frame, such as
// x = -5.
struct Position {
    int x;
    int y;
};

}  // namespace

class MouseTest : public MachineTest {
protected:
    // Interrupts are enabled because events are held back while IF is clear. The routine writes
    // through CS, so it needs no data segment of its own, and it spoils AX, DS, ES, carry and
    // direction so that a missing restore shows up in the tests.
    MouseTest() {
        cpu.flags |= Cpu386::IF;
        // Records EAX, BX, CX, DX, SI, DI and a call count, then clobbers what it can and RETFs.
        put_bytes(lin(callback_segment, 0), {
            0x2E, 0x66, 0xA3, 0x00, 0x01,  // mov cs:[0100], eax
            0x2E, 0x89, 0x1E, 0x04, 0x01,  // mov cs:[0104], bx
            0x2E, 0x89, 0x0E, 0x06, 0x01,  // mov cs:[0106], cx
            0x2E, 0x89, 0x16, 0x08, 0x01,  // mov cs:[0108], dx
            0x2E, 0x89, 0x36, 0x0A, 0x01,  // mov cs:[010A], si
            0x2E, 0x89, 0x3E, 0x0C, 0x01,  // mov cs:[010C], di
            0x2E, 0xFE, 0x06, 0x0E, 0x01,  // inc byte cs:[010E]
            0xB8, 0x34, 0x12,              // mov ax, 1234h
            0x8E, 0xD8, 0x8E, 0xC0,        // mov ds, ax; mov es, ax
            0xF9, 0xFD,                    // stc; std
            0xCB,                          // retf
        });
    }

    // Function 000Ch takes the mask in CX and the routine's address in ES:DX, so ES is switched
    // for the call and then put back. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void install(u16 mask, u16 offset = 0) {
        cpu.sreg[Cpu386::ES] = callback_segment;
        ASSERT_TRUE(call(0x33, 0x000C, 0, mask, offset));
        cpu.sreg[Cpu386::ES] = data_segment;
    }

    // Offsets follow the routine's stores: 0 is EAX, 4 BX, 6 CX, 8 DX, 0Ah SI, 0Ch DI and 0Eh the
    // call count.
    u16 recorded(u16 offset) const { return word_at(lin(callback_segment, static_cast<u16>(record + offset))); }
    u32 recorded_eax() const { return recorded(0) | u32{recorded(2)} << 16; }
    u16 recorded_ax() const { return recorded(0); }
    // The routine increments a single byte, so the count wraps after 255 calls.
    int calls() const { return cpu.memory[lin(callback_segment, record + 0x0E)]; }

    // Functions 0007h and 0008h take minimum and maximum in CX and DX. A minimum above the maximum
    // is accepted here, which the scaling cases rely on.
    void set_ranges(u16 x_min, u16 x_max, u16 y_min, u16 y_max) {
        ASSERT_TRUE(call(0x33, 0x0007, 0, x_min, x_max));
        ASSERT_TRUE(call(0x33, 0x0008, 0, y_min, y_max));
    }

    // Reads the queue without consuming it, so deliveries can still follow.
    std::vector<u16> queued_conditions() const {
        std::vector<u16> out;
        for (const MouseEvent& e : machine.mouse.events)
            out.push_back(e.condition);
        return out;
    }
};

TEST_F(MouseTest, MotionBetweenFramesCollapsesIntoOneEvent) {
    for (int i = 1; i <= 10; ++i)
        machine.mouse_event(10 * i, 5 * i, 0);
    ASSERT_EQ(machine.mouse.events.size(), 1u);
    EXPECT_EQ(machine.mouse.events.front().x, 100);
    EXPECT_EQ(machine.mouse.events.front().y, 50);
    EXPECT_EQ(machine.mouse.events.front().condition, 0x01);
}

// The pointer starts at 0,0 with no button down, so this report changes nothing.
TEST_F(MouseTest, RepeatedStateQueuesNothing) {
    machine.mouse_event(0, 0, 0);
    EXPECT_TRUE(machine.mouse.events.empty());
}

// Only moves may merge. A press, a move and a release stay three events, so the guest sees the
// button down at 200,100 before it sees it go up.
TEST_F(MouseTest, ButtonChangesArriveOneFramePerEventInOrder) {
    struct Case {
        const char* what;
        Position press;
        u16 press_condition;
    };
    static constexpr Case cases[] = {
        {"press where the pointer is", {0, 0}, 0x02},
        {"press with a move", {40, 30}, 0x03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the pointer back to 0,0 with no button down; otherwise the second case would
        // start from where the first one ended. The call count lives in guest memory and is
        // cleared separately.
        machine.mouse.reset();
        cpu.memory[lin(callback_segment, record + 0x0E)] = 0;
        install(0x1F);
        machine.mouse_event(c.press.x, c.press.y, 1);
        machine.mouse_event(200, 100, 1);
        machine.mouse_event(200, 100, 0);
        ASSERT_EQ(queued_conditions(), (std::vector<u16>{c.press_condition, 0x01, 0x04}));

        const struct {
            u16 ax, bx, cx, dx;
        } expected[] = {
            {c.press_condition, 1, static_cast<u16>(c.press.x), static_cast<u16>(c.press.y)},
            {0x01, 1, 200, 100},
            {0x04, 0, 200, 100},
        };
        // Each delivery takes just the front event, and the routine receives the position and
        // buttons of that event rather than the latest ones.
        for (const auto& e : expected) {
            machine.deliver_mouse_callback();
            EXPECT_EQ(recorded_ax(), e.ax);
            EXPECT_EQ(recorded(4), e.bx);
            EXPECT_EQ(recorded(6), e.cx);
            EXPECT_EQ(recorded(8), e.dx);
        }
        EXPECT_EQ(calls(), 3);
        EXPECT_TRUE(machine.mouse.events.empty());
    }
}

// 300 quick clicks and a move: the queue stays a few frames long, every press that waits has its
// release, and the move after them is among the next frames' events.
TEST_F(MouseTest, ClicksFasterThanTheGameTakesThemAreBounded) {
    install(0x1F);
    for (int i = 0; i < 300; ++i) {
        machine.mouse_event(100, 100, 1);
        machine.mouse_event(100, 100, 0);
    }
    machine.mouse_event(300, 200, 0);
    // All 601 reports change the state, yet the queue must not grow with them.
    EXPECT_LE(machine.mouse.events.size(), 10u);
    int presses = 0;
    int releases = 0;
    for (const MouseEvent& e : machine.mouse.events) {
        presses += (e.condition & 0x02) != 0;
        releases += (e.condition & 0x04) != 0;
    }
    // Equal counts show that clicks are dropped as pairs: a press left without its release would
    // look to the guest like a button held down.
    EXPECT_EQ(presses, releases);
    EXPECT_EQ(machine.mouse.events.back().x, 300);

    // A press that waits keeps its release however full the queue is by then.
    machine.mouse.events.clear();
    // Holds the right button while the left one toggles on every odd step, which fills the queue
    // between the right press and its release.
    machine.mouse_event(0, 0, 2);
    for (int i = 0; i < 20; ++i)
        machine.mouse_event(i % 2 ? 10 : 20, 0, i % 2 ? 3 : 2);
    machine.mouse_event(0, 0, 0);
    // The last step left both buttons down, so this event may carry the left release as well; only
    // the right release bit is checked.
    EXPECT_EQ(machine.mouse.events.back().condition & 0x10, 0x10);
}

TEST_F(MouseTest, PositionIsClampedAndScaledIntoTheGuestRanges) {
    struct Case {
        u16 x_min, x_max, y_min, y_max;
        Position host;
        u16 cx, dx;
    };
    // The host position is first clamped to 0-639 by 0-399, then scaled and truncated: 320 in the
    // range 0-319 gives 320 * 319 / 639 = 159.
    static constexpr Case cases[] = {
        {0, 639, 0, 399, {-5, 500}, 0, 399},
        {0, 639, 0, 399, {700, -1}, 639, 0},
        {0, 319, 0, 199, {639, 399}, 319, 199},
        {0, 319, 0, 199, {320, 200}, 159, 99},
        {100, 300, 50, 50, {639, 399}, 300, 399},  // an empty range shows frame pixels
        {300, 100, 0, 399, {10, 20}, 10, 20},      // a reversed one too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.host.x << "," << c.host.y << " in " << c.x_min << "-" << c.x_max
                                        << "/" << c.y_min << "-" << c.y_max);
        set_ranges(c.x_min, c.x_max, c.y_min, c.y_max);
        machine.mouse_event(c.host.x, c.host.y, 2);
        // Function 0003h reports the current state directly; no delivery is needed, and the events
        // queued meanwhile do not matter.
        ASSERT_TRUE(call(0x33, 0x0003));
        EXPECT_EQ(cx(), c.cx);
        EXPECT_EQ(dx(), c.dx);
        EXPECT_EQ(bx(), 2);
    }
}

// The reverse of the scaling above, clamped to the frame: 160 with maximum 319 is stored as 160 *
// 639 / 319 = 320. With maximum 200, 150 becomes 479 whatever the minimum is.
TEST_F(MouseTest, SetPositionScalesByTheRangeMaximumOnly) {
    struct Case {
        u16 x_min, x_max, y_max;
        u16 cx, dx;
        Position stored;
    };
    static constexpr Case cases[] = {
        {0, 319, 199, 160, 100, {320, 200}},
        {0, 319, 199, 1000, 0xFFFF, {639, 399}},
        {100, 200, 399, 150, 10, {479, 10}},  // the minimum is not subtracted
        {0, 0, 0, 300, 300, {479, 10}},       // a zero maximum leaves the position
    };
    // The order of the cases matters: the last one expects the position that the one before it
    // stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "," << c.dx << " with maxima " << c.x_max << "/" << c.y_max);
        set_ranges(c.x_min, c.x_max, 0, c.y_max);
        ASSERT_TRUE(call(0x33, 0x0004, 0, c.cx, c.dx));
        EXPECT_EQ(machine.mouse.x, c.stored.x);
        EXPECT_EQ(machine.mouse.y, c.stored.y);
        // A position set by the guest is not host input and queues no event.
        EXPECT_TRUE(machine.mouse.events.empty());
    }
}

TEST_F(MouseTest, CallbackGetsItsRegistersAndTheInterruptedProgramGetsItsOwnBack) {
    set_ranges(0, 319, 0, 199);
    install(0x1F, 0x0000);
    machine.mouse_event(320, 200, 1);
    cpu.gpr[Cpu386::EAX] = 0xDEAD0000;
    cpu.gpr[Cpu386::ESI] = 0x11112222;
    cpu.gpr[Cpu386::EDI] = 0x33334444;
    cpu.gpr[Cpu386::EBP] = 0x55556666;
    cpu.sreg[Cpu386::FS] = 0x0777;
    cpu.sreg[Cpu386::GS] = 0x0888;
    cpu.ip = 0x4321;
    // Carry and direction are clear here and the routine sets both, so a leak would change the
    // flags.
    cpu.flags = 0x0202 | Cpu386::ZF;
    // std::to_array copies the register arrays, which allows a comparison by value after the
    // delivery.
    const auto gpr = std::to_array(cpu.gpr);
    const auto sreg = std::to_array(cpu.sreg);

    machine.deliver_mouse_callback();

    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(recorded_eax(), 0xDEAD0003u);  // moved and left pressed, upper half kept
    EXPECT_EQ(recorded(4), 1);
    EXPECT_EQ(recorded(6), 159);
    EXPECT_EQ(recorded(8), 99);
    // SI and DI reach the routine as zero although the interrupted program had other values in
    // them.
    EXPECT_EQ(recorded(0x0A), 0);
    EXPECT_EQ(recorded(0x0C), 0);
    EXPECT_EQ(std::to_array(cpu.gpr), gpr);
    EXPECT_EQ(std::to_array(cpu.sreg), sreg);
    EXPECT_EQ(cpu.ip, 0x4321);
    EXPECT_EQ(cpu.flags, 0x0202u | Cpu386::ZF);
    EXPECT_FALSE(machine.mouse.in_callback);
    // The far return address stays below the stack pointer.
    EXPECT_EQ(word_at(lin(stack_segment, stack_top - 2)), 0xF000);
    // The segment is pushed first and the offset below it, so the return address reads F000:00FE.
    EXPECT_EQ(word_at(lin(stack_segment, stack_top - 4)), 0x00FE);
}

TEST_F(MouseTest, MaskedConditionsAreConsumedWithoutACall) {
    // The mask lets only a left press through. The move has condition 01h, and 01h & 02h is 0, so
    // it is dropped.
    install(0x02);
    machine.mouse_event(50, 60, 0);
    machine.deliver_mouse_callback();
    EXPECT_EQ(calls(), 0);
    EXPECT_TRUE(machine.mouse.events.empty());

    machine.mouse_event(50, 60, 1);
    machine.deliver_mouse_callback();
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(recorded_ax(), 0x02);
}

TEST_F(MouseTest, EventsWaitWhileTheGuestHasInterruptsDisabled) {
    install(0x1F);
    machine.mouse_event(50, 60, 1);
    cpu.flags &= ~Cpu386::IF;
    machine.deliver_mouse_callback();
    EXPECT_EQ(calls(), 0);
    // Unlike a masked event, this one stays queued until IF is set again.
    EXPECT_EQ(machine.mouse.events.size(), 1u);

    cpu.flags |= Cpu386::IF;
    machine.deliver_mouse_callback();
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(recorded_ax(), 0x03);
}

TEST_F(MouseTest, CallbackThatNeverReturnsIsAbandoned) {
    // Lies beyond both the fixture's routine and its record.
    constexpr u16 spin = 0x0200;
    put_bytes(lin(callback_segment, spin), {0xEB, 0xFE});  // jmp $
    install(0x1F, spin);
    machine.mouse_event(1, 1, 0);
    cpu.gpr[Cpu386::EBX] = 0x12345678;
    const auto gpr = std::to_array(cpu.gpr);
    const auto sreg = std::to_array(cpu.sreg);
    const u16 ip = cpu.ip;
    const u64 before = cpu.insn_count;

    machine.deliver_mouse_callback();

    // The routine is cut off after exactly 50000 instructions, and the program's registers and IP
    // come back as if it had returned.
    EXPECT_EQ(cpu.insn_count - before, 50000u);
    EXPECT_EQ(std::to_array(cpu.gpr), gpr);
    EXPECT_EQ(std::to_array(cpu.sreg), sreg);
    EXPECT_EQ(cpu.ip, ip);
    EXPECT_FALSE(machine.mouse.in_callback);
}

TEST_F(MouseTest, ResetReportsTheDriverAndForgetsOnlyTheCallback) {
    set_ranges(0, 319, 0, 199);
    // A nonzero offset makes its clearing visible. It points into the middle of the routine, so it
    // must not be delivered to.
    install(0x1F, 0x0010);
    machine.mouse_event(320, 200, 1);
    ASSERT_TRUE(call(0x33, 0x0000));
    EXPECT_EQ(ax(), 0xFFFF);
    EXPECT_EQ(bx(), 2);
    EXPECT_EQ(machine.mouse.callback.mask, 0);
    EXPECT_EQ(machine.mouse.callback.segment, 0);
    EXPECT_EQ(machine.mouse.callback.offset, 0);
    EXPECT_EQ(machine.mouse.events.size(), 1u);
    // Shows what the reset keeps: the range still scales 320,200 to 159,99 and the left button is
    // still down.
    ASSERT_TRUE(call(0x33, 0x0003));
    EXPECT_EQ(cx(), 159);
    EXPECT_EQ(dx(), 99);
    EXPECT_EQ(bx(), 1);
}

TEST_F(MouseTest, SwapHandsBackThePreviousCallback) {
    install(0x1F, 0x0010);
    machine.mouse_event(5, 5, 1);
    // Clears ES so that the segment found there after the call can only come from the swap.
    cpu.sreg[Cpu386::ES] = 0x0000;
    ASSERT_TRUE(call(0x33, 0x0014, 0, 0x0000, 0x0000));
    EXPECT_EQ(cx(), 0x1F);
    EXPECT_EQ(cpu.sreg[Cpu386::ES], callback_segment);
    EXPECT_EQ(dx(), 0x0010);

    // The swap installed an empty mask, so the waiting event is consumed without a call.
    machine.deliver_mouse_callback();
    EXPECT_EQ(calls(), 0);
    EXPECT_TRUE(machine.mouse.events.empty());
}

TEST_F(MouseTest, SetCallbackIsTracedWhenAsked) {
    machine.trace = true;
    testing::internal::CaptureStderr();
    install(0x001F, 0x0010);
    // The exact comparison also fails if anything else is written to stderr during the install.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MOUSE] INT 33h AX=000Ch mask=0x001F cb=5000:0010\n");
}
