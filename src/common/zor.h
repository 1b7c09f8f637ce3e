/* The primitives' allocator pair and rounding-control setter, imported from the core like its
   services. zorMalloc takes a 32-bit byte count and returns a block aligned to 64 bytes, or null;
   zorFree takes such a block back (null does nothing). zor_set_rc_ssx sets the rounding-control
   field of the calling thread's MXCSR (bits 13 and 14 of its argument: 0x0000 to nearest, 0x2000
   down, 0x4000 up, 0x6000 toward zero) and returns the previous MXCSR, whose bits 13 and 14 hold
   the previous rounding control; handing that value back restores it. */
#ifndef VEK_ZOR_H
#define VEK_ZOR_H

#ifdef __cplusplus
extern "C" {
#endif

void* zorMalloc(int bytes);
void zorFree(void* block);
unsigned int zor_set_rc_ssx(unsigned int rounding_control);

#ifdef __cplusplus
}
#endif

#endif
