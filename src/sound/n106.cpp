// The N106-type chip's register decoder and wavetable voices.
#include "sound/n106.h"

#include <cstring>

#include "sound/apu.h"
#include "sound/exsound_log.h"

// Mixes wavetable voices that read 4-bit samples from a RAM filled through an address port and a
// data port. A data write stores the byte, decodes both nibbles to log values at once and, in the
// upper half of the RAM, may also latch a voice register, whose pitch, length or volume is worked
// out at that voice's next render. Rendering advances the sounding voices by one output sample,
// adds sample, volume and offset as logs, and sums the linear results.
enum { N106_SHIFT = 8, N106_DEFAULT_LENGTH = 16 << 18 };

void exsound_n106_set_rate(apu_n106_chip *chip, int sample_rate)
{
   chip->rate = exsound_scaled_quotient(EXSOUND_MASTER_CLOCK, 20, (int64_t)sample_rate * 45);
}

void exsound_n106_reset(apu_n106_chip *chip, int sample_rate)
{
   std::memset(chip, 0, sizeof *chip);
   for (apu_n106_voice &voice : chip->voices) {
      voice.wave_length = N106_DEFAULT_LENGTH;
      // The same log that a volume register of 0 gives. It is set here because the cleared changed
      // bits would not make the render derive it.
      voice.volume_log = apu_attenuation_table[0];
   }
   chip->auto_increment = 1;
   chip->voice_count = 8;
   exsound_n106_set_rate(chip, sample_rate);
   chip->volume_offset = 32;
}

// Nibble 8 is silence; above it positive, below it negative.
static int n106_nibble_log(int n)
{
   // Nibble 15 reads entry 28 and nibble 0 reads entry 32; the added 1 marks the negative side in
   // bit 0 of the log value.
   return n >= 8 ? apu_attenuation_table[(n - 8) * 4] : apu_attenuation_table[(8 - n) * 4] + 1;
}

void exsound_n106_write(apu_n106_chip *chip, int address, int value)
{
   if (address == 0xF800) {
      chip->ram_address = value & 0x7F;
      chip->auto_increment = (value >> 7) & 1;
      return;
   }
   if (address != 0x4800)
      return;

   int p = chip->ram_address;
   chip->ram[p] = value;
   // The low nibble is the earlier sample. Bytes in the register area are decoded too, since a
   // wave offset can reach all 256 nibbles.
   chip->nibble_logs[2 * p] = n106_nibble_log(value & 15);
   chip->nibble_logs[2 * p + 1] = n106_nibble_log((value >> 4) & 15);
   if (p >= 0x40) {
      // Each voice has eight bytes from 0x40 up: address 0x7E is register 6 of voice 7.
      apu_n106_voice &voice = chip->voices[(p - 0x40) >> 3];
      switch (p & 7) {
      case 0:
         voice.frequency_low = value;
         voice.changed |= 1;
         break;
      case 2:
         voice.frequency_mid = value;
         voice.changed |= 1;
         break;
      case 4:
         voice.frequency_high = value;
         voice.changed |= 2;
         break;
      case 6:
         voice.wave_offset = value;
         break;
      case 7:
         voice.volume_register = value;
         voice.changed |= 4;
         // The last voice's volume byte also holds the voice count: 0x30 gives 3 + 1 = 4 voices.
         if (p == 0x7F)
            chip->voice_count = ((value >> 4) & 7) + 1;
         break;
      default:
         break;
      }
   }
   if (chip->auto_increment)
      chip->ram_address = (p + 1) & 0x7F;
}

static int n106_render_voice(apu_n106_chip *chip, apu_n106_voice &voice)
{
   if (voice.changed) {
      // The mask keeps 18 bits, so only the low two bits of the high byte count towards the
      // frequency.
      if (voice.changed & 3)
         voice.frequency =
            (voice.frequency_low + voice.frequency_mid * 256 + voice.frequency_high * 65536) & 0x3FFFF;
      if (voice.changed & 2) {
         // Bits 2-4 of the high byte shorten the wave by 4 samples a step: 0x10 gives 32 - 16 = 16
         // samples. The position restarts only when the length differs, so a pitch write to this
         // byte lets the wave run on.
         int length = (32 - (voice.frequency_high & 0x1C)) << 18;
         if (length != voice.wave_length) {
            voice.wave_length = length;
            voice.position = 0;
         }
      }
      if (voice.changed & 4)
         voice.volume_log = apu_attenuation_table[(voice.volume_register & 15) * 4];
      voice.changed = 0;
   }
   voice.phase -= chip->rate;
   while (voice.phase < 0) {
      // The voices share the chip's time: with 8 voices on, each moves once every 8 ticks, so the
      // same frequency value sounds lower as voices are added.
      voice.phase += chip->voice_count << 20;
      voice.position += voice.frequency;
   }
   while (voice.position >= voice.wave_length)
      voice.position -= voice.wave_length;
   int h = chip->nibble_logs[(voice.wave_offset + (voice.position >> 18)) & 0xFF] + voice.volume_log +
           chip->volume_offset;
   return exsound_log_to_linear(h, N106_SHIFT);
}

int exsound_n106_render(apu_n106_chip *chip)
{
   int sum = 0;
   // With a count of 3, voices 5, 6 and 7 sound; the others keep their phase and their pending
   // changes.
   for (int v = 8 - chip->voice_count; v < 8; v++)
      sum += n106_render_voice(chip, chip->voices[v]);
   return sum;
}

void exsound_write_n106(apu_context *context, int address, int value)
{
   exsound_n106_write(&context->n106_chip, address, value);
}

int exsound_render_n106(apu_context *context)
{
   return exsound_n106_render(&context->n106_chip);
}

void exsound_reset_n106(apu_context *context)
{
   exsound_n106_reset(&context->n106_chip, context->sample_rate);
}

void exsound_update_rate_n106(apu_context *context)
{
   exsound_n106_set_rate(&context->n106_chip, context->sample_rate);
}
