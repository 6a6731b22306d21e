function compare_link_outputs(before_file, after_file)
% COMPARE_LINK_OUTPUTS  Compares two files written by dump_link_outputs:
% prints, per link and output, the largest relative difference and whether
% the two are bit-identical.
  a = load(before_file);
  b = load(after_file);
  names = {'SPPs_z', 'fitting_coeffi', 'raman_ase', 'amplifier_ase', 'sci', 'xci', 'xci_per_span'};
  for k = 1:numel(a.out)
    for n = 1:numel(names)
      x = a.out{k}.(names{n});
      y = b.out{k}.(names{n});
      if iscell(x), x = cell2mat(cellfun(@(c) c(:), x(:), 'UniformOutput', false)); end
      if iscell(y), y = cell2mat(cellfun(@(c) c(:), y(:), 'UniformOutput', false)); end
      same = isequaln(x, y);
      d = abs(x(:) - y(:)) ./ abs(x(:));
      d(x(:) == y(:)) = 0;
      printf('link %d %-15s max rel diff %.3g%s\n', k, names{n}, max([0; d]), ifelse_text(same));
    end
  end
end

function t = ifelse_text(same)
  if same, t = '  (bit-identical)'; else, t = ''; end
end
