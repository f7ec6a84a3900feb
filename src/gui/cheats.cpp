// The cheat manager: the patch list of the loaded cartridge, its codes and
// the arming of each patch against the byte at its address.
#include "gui/cheats.h"

#include <cstring>

#include "core/log.h"
#include "core/save.h"
#include "gui/dialog_host.h"
#include "gui/dialogs.h"

static const char GUI_SOURCE[] = "gui";

char gui_cheat_title_text[gui_edit_buffer_size(GUI_CHEAT_TITLE_LIMIT)];
char gui_cheat_code_text[gui_edit_buffer_size(GUI_CHEAT_CODE_LIMIT)];
char gui_cheat_list_text[CPU_MAX_PATCHES][GUI_TEXT_SIZE];

// ---------------------------------------------------------------- codes

// Reads one to `most` hexadecimal digits from `text` on; false when there is
// not even one. Nothing else is taken for a number: no blank, sign or "0x".
static bool gui_cheat_hex(const char *&text, int most, unsigned *value)
{
   unsigned number = 0;
   int digits = 0;
   for (; digits < most; digits++, text++) {
      const char c = *text;
      int digit;
      if (c >= '0' && c <= '9')
         digit = c - '0';
      else if (c >= 'a' && c <= 'f')
         digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
         digit = c - 'A' + 10;
      else
         break;
      number = number << 4 | (unsigned)digit;
   }
   *value = number;
   return digits > 0;
}

static bool gui_cheat_sign(const char *&text, char sign)
{
   if (*text != sign)
      return false;
   text++;
   return true;
}

// "AAAA?MM:VV" (address, match value, value) or "AAAA:VV" (address and
// value, matched against the byte there now); what follows the last number
// does not count.
static bool gui_cheat_decode_raw(const char *code, cpu_patch *patch)
{
   unsigned address, match, value;
   const char *text = code;
   if (gui_cheat_hex(text, 4, &address) && gui_cheat_sign(text, '?') && gui_cheat_hex(text, 2, &match) &&
       gui_cheat_sign(text, ':') && gui_cheat_hex(text, 2, &value)) {
      patch->address = (uint16_t)(address & 0xFFFF);
      patch->match_value = (uint8_t)(match & 0xFF);
      patch->value = (uint8_t)(value & 0xFF);
      return true;
   }
   text = code;
   if (gui_cheat_hex(text, 4, &address) && gui_cheat_sign(text, ':') && gui_cheat_hex(text, 2, &value)) {
      patch->address = (uint16_t)(address & 0xFFFF);
      patch->value = (uint8_t)(value & 0xFF);
      patch->match_value = cpu_read(patch->address);
      return true;
   }
   return false;
}

// The Game Genie's letters in the order of the four-bit values they stand
// for; any other character counts as A.
static const char gui_genie_letters[] = "APZLGITYEOXUKSVN";

static int gui_genie_value(int c)
{
   c = utoupper(c);
   for (int i = 0; i < 16; i++)
      if (c == gui_genie_letters[i])
         return i;
   return 0;
}

static void gui_cheat_decode_genie(const char *code, int length, cpu_patch *patch)
{
   int g[9] = {0}; // g[1] to g[8], the letters in order
   const char *text = code;
   for (int i = 1; i <= length; i++)
      g[i] = gui_genie_value(ugetxc(&text));

   const int f = g[3] & 8;
   unsigned address = (unsigned)((f | (g[4] & 7)) << 12 | ((g[6] & 7) | (g[5] & 8)) << 8 |
                                 ((g[3] & 7) | (g[2] & 8)) << 4 | (g[5] & 7) | (g[4] & 8));
   const int value = ((g[2] & 7) | (g[1] & 8)) << 4 | (g[1] & 7) | (f ? (g[8] & 8) : (g[6] & 8));
   patch->value = (uint8_t)value;
   if (length == 8) {
      patch->address = (uint16_t)address;
      patch->match_value = (uint8_t)(((g[8] & 7) | (g[7] & 8)) << 4 | (g[7] & 7) | (f ? (g[6] & 8) : 0));
   } else {
      // Six letters have no compare value: bit 15 of the address is
      // inverted and the byte there now is matched, so they apply at once.
      address ^= 0x8000;
      patch->address = (uint16_t)address;
      patch->match_value = cpu_read(patch->address);
   }
}

bool gui_cheat_decode(const char *code, cpu_patch *patch)
{
   cpu_patch decoded = *patch;
   const int length = ustrlen(code);
   switch (length) {
   case 6:
   case 8:
      gui_cheat_decode_genie(code, length, &decoded);
      break;
   case 7:
   case 10:
      if (!gui_cheat_decode_raw(code, &decoded))
         return false;
      break;
   default:
      return false;
   }
   patch->address = decoded.address;
   patch->value = decoded.value;
   patch->match_value = decoded.match_value;
   return true;
}

// ---------------------------------------------------------------- the dialog

static const gui_dialog_host &host(void) { return gui_dialog_host_in_use(); }

static DIALOG *gui_cheat_dialog(void)
{
   if (!gui_cheat_manager_dialog)
      log_assertion_failed(__LINE__, GUI_SOURCE);
   return gui_cheat_manager_dialog;
}

static void gui_cheat_refuse(const char *message)
{
   host().alert("- Error -", nullptr, message, "&OK", nullptr, 'o', 0);
}

// The patch the list shows selected, or -1. The list keeps its index when it
// shrinks, so the index may lie past the last patch; nothing is selected then.
static int gui_cheat_selected(const DIALOG *dialog)
{
   const int index = dialog[GUI_CHEAT_LIST].d1;
   const int count = cpu_patches_in_use();
   return index >= 0 && index < count ? index : -1;
}

char *gui_cheat_list(int index, int *count)
{
   if (index < 0) {
      if (!count)
         log_assertion_failed(__LINE__, GUI_SOURCE);
      *count = cpu_patch_count;
      return nullptr;
   }
   if (index >= CPU_MAX_PATCHES) {
      static char no_line[1];
      return no_line;
   }
   const cpu_patch &patch = cpu_patches[index];
   uszprintf(gui_cheat_list_text[index], GUI_TEXT_SIZE, "$%04x -$%02x +$%02x %s %s", patch.address,
             patch.match_value, patch.value, patch.active ? "Active" : " Idle ", patch.title);
   return gui_cheat_list_text[index];
}

// The Enabled box shows whether the selected patch is enabled; false when
// nothing is selected (the box is left as it is).
static bool gui_cheat_show_enabled(DIALOG *dialog)
{
   const int index = gui_cheat_selected(dialog);
   if (index < 0)
      return false;
   DIALOG &check = dialog[GUI_CHEAT_ENABLED];
   if (cpu_patches[index].enabled)
      check.flags |= D_SELECTED;
   else
      check.flags &= ~D_SELECTED;
   return true;
}

int gui_cheat_select(DIALOG *list)
{
   if (!list)
      log_assertion_failed(__LINE__, GUI_SOURCE);
   DIALOG *dialog = gui_cheat_dialog();
   if (gui_cheat_show_enabled(dialog))
      host().redraw(&dialog[GUI_CHEAT_ENABLED]);
   return D_O_K;
}

int gui_cheat_toggle(DIALOG *check)
{
   if (!check)
      log_assertion_failed(__LINE__, GUI_SOURCE);
   DIALOG *dialog = gui_cheat_dialog();
   DIALOG &box = dialog[GUI_CHEAT_ENABLED];
   const int index = gui_cheat_selected(dialog);
   if (index < 0) {
      box.flags &= ~D_SELECTED;
      host().redraw(&box);
      return D_O_K;
   }

   cpu_patch &patch = cpu_patches[index];
   patch.enabled = (uint8_t)(box.flags & D_SELECTED);
   if (patch.enabled) {
      if (!patch.active)
         cpu_patch_arm(index);
   } else {
      cpu_patch_disarm(index);
   }
   host().redraw(&dialog[GUI_CHEAT_LIST]);
   return D_O_K;
}

int gui_cheat_remove(DIALOG *button)
{
   if (!button)
      log_assertion_failed(__LINE__, GUI_SOURCE);
   DIALOG *dialog = gui_cheat_dialog();
   const int index = gui_cheat_selected(dialog);
   if (index < 0)
      return D_O_K;

   if (cpu_patches[index].active) {
      if (host().alert("Confirmation", nullptr, "Really deactivate and remove this patch?", "&OK", "&Cancel",
                       'o', 'c') == 2)
         return D_O_K;
      cpu_patch_disarm(index);
   }
   const int last = cpu_patch_count - 1;
   std::memmove(&cpu_patches[index], &cpu_patches[index + 1], (size_t)(last - index) * sizeof(cpu_patch));
   std::memset(&cpu_patches[last], 0, sizeof(cpu_patch));
   cpu_patch_count = last;
   // The patch that moved up into the selection shows its own state.
   if (cpu_patch_count == 0)
      dialog[GUI_CHEAT_ENABLED].flags &= ~D_SELECTED;
   else
      gui_cheat_show_enabled(dialog);
   return D_REDRAW;
}

int gui_cheat_add(DIALOG *)
{
   if (cpu_patch_count >= CPU_MAX_PATCHES) {
      gui_cheat_refuse("The patch list is already full.");
      return D_O_K;
   }
   DIALOG *dialog = gui_add_cheat_dialog;
   if (!dialog)
      log_assertion_failed(__LINE__, GUI_SOURCE);

   usetc(gui_cheat_title_text, 0);
   usetc(gui_cheat_code_text, 0);
   dialog[GUI_ADD_CHEAT_TITLE].d1 = GUI_CHEAT_TITLE_LIMIT;
   dialog[GUI_ADD_CHEAT_TITLE].d2 = 0;
   dialog[GUI_ADD_CHEAT_CODE].d1 = GUI_CHEAT_CODE_LIMIT;
   dialog[GUI_ADD_CHEAT_CODE].d2 = 0;
   if (host().run_dialog(dialog) != GUI_ADD_CHEAT_OK)
      return D_O_K;

   const int index = cpu_patch_count;
   cpu_patch &patch = cpu_patches[index];
   if (!gui_cheat_decode(gui_cheat_code_text, &patch)) {
      gui_cheat_refuse("You must enter a valid Game Genie (or NESticle raw) code.");
      return D_O_K;
   }
   ustrzncpy(patch.title, sizeof patch.title, gui_cheat_title_text, GUI_CHEAT_TITLE_LIMIT);
   patch.enabled = 1;
   patch.active = 0;
   cpu_patch_count++;
   // A match value that is not there now waits for a bank switch.
   cpu_patch_arm(index);
   return D_REDRAW;
}

int gui_cheat_manager(void)
{
   if (host().run_dialog(gui_cheat_dialog()) == GUI_CHEAT_SAVE)
      save_write_patches();
   return D_O_K;
}
