// A stand-in digital sound driver in place of the (absent) sound card: for
// the life of the object the system driver offers `driver` as its only
// digital driver, with mutexes that do nothing (nothing runs the driver from
// another thread in the tests), and is brought back as it was afterwards.
#pragma once

#include <allegro.h>
#include <allegro/internal/aintern.h>

class test_sound_driver_scope {
public:
   test_sound_driver_scope(int id, DIGI_DRIVER *driver) : saved(*system_driver)
   {
      list[0] = {id, driver, TRUE};
      list[1] = {0, nullptr, 0};
      system_driver->digi_drivers = list_of;
      system_driver->create_mutex = mutex_create;
      system_driver->destroy_mutex = mutex_none;
      system_driver->lock_mutex = mutex_none;
      system_driver->unlock_mutex = mutex_none;
   }
   ~test_sound_driver_scope() { *system_driver = saved; }
   test_sound_driver_scope(const test_sound_driver_scope &) = delete;
   test_sound_driver_scope &operator=(const test_sound_driver_scope &) = delete;

private:
   static inline _DRIVER_INFO list[2];
   static inline int mutex;
   static _DRIVER_INFO *list_of(void) { return list; }
   static void *mutex_create(void) { return &mutex; }
   static void mutex_none(void *) {}

   SYSTEM_DRIVER saved;
};
