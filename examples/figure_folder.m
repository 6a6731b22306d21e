function folder = figure_folder(folder)
% FIGURE_FOLDER  Where an example writes its PNG figures: `folder` when it is
% given, else figures/ beside the examples.  Creates the folder and, in
% Octave, silences the note that octave-cli draws through gnuplot.
%   figure_dir = figure_folder(figure_dir)
  if nargin < 1 || isempty(folder)
    folder = fullfile(fileparts(mfilename('fullpath')), 'figures');
  end
  if ~exist(folder, 'dir')
    mkdir(folder);
  end
  if exist('OCTAVE_VERSION', 'builtin')
    warning('off', 'Octave:gnuplot-graphics');
  end
end
