function save_png(fig, file)
% SAVE_PNG  Writes the figure fig to the PNG file and closes it.
% Octave's gnuplot toolkit draws smoother lines and text with its cairo PNG
% terminal; where that terminal is missing, and in MATLAB, plain PNG.
  if exist(file, 'file')
    delete(file);
  end
  if exist('OCTAVE_VERSION', 'builtin') && strcmp(graphics_toolkit(), 'gnuplot')
    print(fig, file, '-dpngcairo', '-r100');
  end
  if ~exist(file, 'file')
    print(fig, file, '-dpng', '-r100');
  end
  close(fig);
end
