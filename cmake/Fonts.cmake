# The UI fonts come from Debian's font packages (scripts/install-deps). Each is
# renamed to the shell's naming rules: "-NNN" states the weight, a "DejaVu"
# prefix makes it a fallback face for signs the UI family lacks (sharp, flat, degree).
# The build copies them beside the program; the package links to them (cmake/Install.cmake).
set(FRETQUILL_FONTS
  "/usr/share/fonts/opentype/inter/Inter-Regular.otf=Inter-400.otf"
  "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf=Inter-600.otf"
  "/usr/share/fonts/opentype/inter/Inter-Bold.otf=Inter-700.otf"
  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf=DejaVuSans-400.ttf"
  "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf=DejaVuSans-700.ttf"
  "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf=DejaVuSansMono-400.ttf")
# The Debian packages that hold them.
set(FRETQUILL_FONT_PACKAGES fonts-inter fonts-dejavu-core)
