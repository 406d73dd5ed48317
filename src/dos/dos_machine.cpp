/*
 * Ties the machine to its processor: ems works on the processor's own memory, and bind's hooks
 * capture this, so the machine must outlive their use.
 */
#include "dos/dos_machine.h"

DosMachine::DosMachine(Cpu386& cpu_, VgaAdapter& vga_, AudioEngine& audio_)
    : cpu(cpu_), vga(vga_), audio(audio_), ems(cpu_.memory) {}

void DosMachine::bind() {
    cpu.on_interrupt = [this](u8 vector) { return on_interrupt(vector); };
    cpu.on_port_in = [this](u16 port, int size) { return on_port_in(port, size); };
    cpu.on_port_out = [this](u16 port, u16 value, int size) { on_port_out(port, value, size); };
}
