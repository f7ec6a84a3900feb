// Builds iNES images and their containers for the cartridge tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

typedef std::vector<uint8_t> cart_bytes;

// An image whose every byte tells where it came from: a trainer of 0x5A..,
// programme bank b filled with b + 1 in its first byte then a counting
// pattern, character bank c likewise offset by 0x80.
inline cart_bytes cart_image(int prg_banks, int chr_banks, uint8_t flags_6 = 0, uint8_t flags_7 = 0)
{
   cart_bytes image = {'N', 'E', 'S', 0x1A, (uint8_t)prg_banks, (uint8_t)chr_banks, flags_6, flags_7,
                       0, 0, 0, 0, 0, 0, 0, 0};
   if (flags_6 & 0x04)
      for (int i = 0; i < 512; i++)
         image.push_back((uint8_t)(0x5A + i));
   for (int b = 0; b < prg_banks; b++)
      for (int i = 0; i < 16384; i++)
         image.push_back(i == 0 ? (uint8_t)(b + 1) : (uint8_t)(i * 7 + b));
   for (int c = 0; c < chr_banks; c++)
      for (int i = 0; i < 8192; i++)
         image.push_back(i == 0 ? (uint8_t)(0x80 + c) : (uint8_t)(i * 13 + c));
   return image;
}

// A scratch folder removed with all it holds at the end of the test.
struct cart_folder {
   std::string path;

   cart_folder()
   {
      char name[] = "/tmp/qelvane-cart.XXXXXX";
      if (!mkdtemp(name)) {
         std::perror("the cartridge tests' scratch folder");
         std::abort();
      }
      path = name;
   }
   ~cart_folder() { std::filesystem::remove_all(path); }
   std::string file(const std::string &name) { return path + "/" + name; }

   std::string write_plain(const std::string &name, const cart_bytes &bytes)
   {
      std::string target = file(name);
      FILE *out = std::fopen(target.c_str(), "wb");
      if (!bytes.empty())
         std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
      return target;
   }

   std::string write_gzip(const std::string &name, const cart_bytes &bytes)
   {
      std::string target = file(name);
      gzFile out = gzopen(target.c_str(), "wb9");
      gzwrite(out, bytes.data(), (unsigned)bytes.size());
      gzclose(out);
      return target;
   }

   // members: (name, bytes) in archive order; a name ending in '/' is a folder.
   std::string write_zip(const std::string &name,
                         const std::vector<std::pair<std::string, cart_bytes>> &members)
   {
      std::string target = file(name);
      zipFile out = zipOpen(target.c_str(), APPEND_STATUS_CREATE);
      for (const auto &member : members) {
         zip_fileinfo info = {};
         zipOpenNewFileInZip(out, member.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                             member.second.empty() ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION);
         if (!member.second.empty())
            zipWriteInFileInZip(out, member.second.data(), (unsigned)member.second.size());
         zipCloseFileInZip(out);
      }
      zipClose(out, nullptr);
      return target;
   }
};
